// dravel-quor installed and packaged: `make install`'s tree and its removal, the systemd
// units as systemd-analyze judges them offline, and the Debian package as lintian judges
// it and as it runs once unpacked.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace quor::test;

const std::string kSource = QUOR_SOURCE_DIR;
const std::string kBuild = QUOR_BUILD_DIR;

struct Shell {
  // Stays -1 when the shell cannot be started or is itself ended by a signal, so it cannot be
  // mistaken for an exit code, which runs from 0 to 255.
  int exit_code = -1;
  std::string output;  // standard output and error
};

// Runs `command` with /bin/sh; its output and exit code.
Shell sh(const std::string& command) {
  Shell result;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return result;
  // Output is read to its end before `pclose`, since a child with a full pipe would block while
  // the parent waited for it. Appending by length keeps zero bytes as well.
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, p)) > 0) result.output.append(block, n);
  const int status = ::pclose(p);
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Spaces and `$` stay literal between single quotes. The argument must not contain a single quote,
// which would end the quoting early.
std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

// Paths come back relative to `root` and sorted, because directory iteration has no fixed order
// and the tests compare whole lists. Directories are left out, so a leftover empty one has to be
// looked for separately. A missing `root` throws.
std::vector<std::string> files_under(const std::string& root) {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_directory()) files.push_back(fs::relative(e.path(), root).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

class Installed : public ::testing::Test {
 protected:
  // Installs the build tree for `prefix` under the test's staging root.
  Shell stage(const std::string& prefix) {
    return sh(kSource + "/packaging/stage-install " + shell_quoted(kBuild) + " " + shell_quoted(root_) + " " +
              shell_quoted(prefix) + " " + shell_quoted(manifest_));
  }
  // Declared before the two paths because members are initialised in declaration order and both
  // are built from it.
  TempDir dir_{"packaging"};
  const std::string root_ = dir_ / "root";
  const std::string manifest_ = dir_ / "install_manifest.txt";
};

TEST_F(Installed, InstallPutsEachPartInItsPlaceAndUninstallRemovesExactlyThat) {
  const std::string prefix = "/opt/quor-test";
  fs::create_directories(root_ + prefix + "/bin");
  // A file that the install did not put there, in a directory the install also uses, shows whether
  // removal goes by the manifest or clears whole directories.
  std::ofstream(root_ + prefix + "/bin/someone-elses") << "keep me";
  const auto staged = stage(prefix);
  // Fatal, because every later check reads the staged tree.
  ASSERT_EQ(staged.exit_code, 0) << staged.output;
  const std::string p = root_ + prefix;
  for (const std::string file :
       {"bin/dravel-quor", "bin/dravel-server", "bin/dravel-demo", "lib/dravel-quor/dravel-quor-api/api/ping",
        "lib/dravel-quor/dravel-quor-web/healthz", "lib/dravel-quor/dravel-quor-web/assets/hls.min.js",
        "lib/systemd/system/dravel-quor.service", "lib/systemd/user/dravel-quor.service",
        "lib/sysusers.d/dravel-quor.conf", "lib/tmpfiles.d/dravel-quor.conf", "etc/dravel-quor/quor.conf",
        "share/doc/dravel-quor/README.md", "share/doc/dravel-quor/reverse-proxy.md"}) {
    EXPECT_TRUE(fs::exists(p + "/" + file)) << file;
  }
  // The units name the installed programs and configuration.
  std::stringstream unit;
  unit << std::ifstream(p + "/lib/systemd/system/dravel-quor.service").rdbuf();
  // The newlines on both sides make this match a whole line. The expected path begins with the
  // prefix and not with the staging root, since the unit must be right for the place where the
  // tree finally lives.
  EXPECT_NE(unit.str().find("\nExecStart=" + prefix + "/bin/dravel-quor\n"), std::string::npos) << unit.str();
  EXPECT_NE(unit.str().find("\nLoadCredential=password:" + prefix + "/etc/dravel-quor/password\n"), std::string::npos);

  // A configuration the owner changed survives a second install.
  std::ofstream(p + "/etc/dravel-quor/quor.conf") << "QUOR_WEB_PORT=9999\n";
  ASSERT_EQ(stage(prefix).exit_code, 0);
  std::stringstream conf;
  conf << std::ifstream(p + "/etc/dravel-quor/quor.conf").rdbuf();
  EXPECT_EQ(conf.str(), "QUOR_WEB_PORT=9999\n");
  // The edited configuration is deleted and installed afresh, so the uninstall below meets an
  // unchanged copy and has to remove it. With the edited one still in place, the exact file list
  // would not hold.
  fs::remove(p + "/etc/dravel-quor/quor.conf");
  ASSERT_EQ(stage(prefix).exit_code, 0);

  // `DESTDIR` names the same staging root that `stage` installed into, and the manifest is the one
  // the last `stage` call was given.
  const auto removed =
      sh("DESTDIR=" + shell_quoted(root_) + " " + kSource + "/packaging/uninstall " + shell_quoted(manifest_));
  ASSERT_EQ(removed.exit_code, 0) << removed.output;
  EXPECT_EQ(files_under(root_), std::vector<std::string>{"opt/quor-test/bin/someone-elses"});
  // `files_under` does not report directories, so these two lines check that the emptied ones are
  // gone too.
  EXPECT_FALSE(fs::exists(p + "/lib/dravel-quor"));
  EXPECT_FALSE(fs::exists(p + "/etc/dravel-quor"));

  // After a first install, a configuration the owner changed stays when the rest goes.
  ASSERT_EQ(stage(prefix).exit_code, 0);
  // Appending keeps the installed text and adds a line, so the file differs from what was
  // installed. Unlike the earlier edit, no second install follows before the removal.
  std::ofstream(p + "/etc/dravel-quor/quor.conf", std::ios::app) << "QUOR_WEB_PORT=9999\n";
  const auto kept =
      sh("DESTDIR=" + shell_quoted(root_) + " " + kSource + "/packaging/uninstall " + shell_quoted(manifest_));
  ASSERT_EQ(kept.exit_code, 0) << kept.output;
  EXPECT_NE(kept.output.find("kept " + p + "/etc/dravel-quor/quor.conf (changed by its owner)"), std::string::npos)
      << kept.output;
  // The extra parentheses are needed: the preprocessor would take the comma between the two braced
  // strings as the start of another macro argument.
  EXPECT_EQ(files_under(root_),
            (std::vector<std::string>{"opt/quor-test/bin/someone-elses", "opt/quor-test/etc/dravel-quor/quor.conf"}));
}

// Purging the package takes away what it and its service made, and the web password the
// owner put beside the configuration; the maintainer script is run against a throwaway root.
TEST_F(Installed, PurgeRemovesThePasswordAndTheServicesFiles) {
  // `etc/other` belongs to nobody's package and serves as the control: its file must outlive the
  // purge.
  for (const char* dir : {"etc/dravel-quor", "var/lib/dravel-quor", "var/cache/dravel-quor", "etc/other"})
    fs::create_directories(root_ + "/" + dir);
  std::ofstream(root_ + "/etc/dravel-quor/password") << "secret\n";
  std::ofstream(root_ + "/var/lib/dravel-quor/identity.json") << "{}\n";
  std::ofstream(root_ + "/etc/other/keep") << "keep\n";
  // `DPKG_ROOT` points the script at the throwaway tree instead of the real system. The order
  // follows dpkg, which calls the script with `remove` first and with `purge` later, so the second
  // call works on what the first one left.
  const auto removed = sh("DPKG_ROOT=" + shell_quoted(root_) + " sh " + kSource + "/packaging/deb/postrm remove");
  ASSERT_EQ(removed.exit_code, 0) << removed.output;
  EXPECT_TRUE(fs::exists(root_ + "/etc/dravel-quor/password"));  // remove keeps the owner's files
  const auto purged = sh("DPKG_ROOT=" + shell_quoted(root_) + " sh " + kSource + "/packaging/deb/postrm purge");
  ASSERT_EQ(purged.exit_code, 0) << purged.output;
  // The file list shows that the password and the identity are gone; the checks after it cover
  // their directories, which the list would not show.
  EXPECT_EQ(files_under(root_), std::vector<std::string>{"etc/other/keep"});
  EXPECT_FALSE(fs::exists(root_ + "/etc/dravel-quor"));
  EXPECT_FALSE(fs::exists(root_ + "/var/lib/dravel-quor"));
}

TEST_F(Installed, TheSystemUnitVerifiesAndIsRatedOkOffline) {
  // Installed straight under a temporary prefix, so that the units name programs that exist.
  const std::string prefix = dir_ / "prefix";
  // The staging root is `/` and the prefix is already a full path in the temporary directory, so
  // the paths written into the units exist as they stand. `systemd-analyze verify` complains about
  // a program it cannot find.
  const auto staged = sh(kSource + "/packaging/stage-install " + shell_quoted(kBuild) + " / " + shell_quoted(prefix));
  ASSERT_EQ(staged.exit_code, 0) << staged.output;
  const std::string unit = prefix + "/lib/systemd/system/dravel-quor.service";
  const std::string user_unit = prefix + "/lib/systemd/user/dravel-quor.service";
  const auto verify = sh("systemd-analyze verify " + shell_quoted(unit));
  EXPECT_EQ(verify.exit_code, 0) << verify.output;
  // Empty output is required besides exit code 0, so that a warning which leaves the exit code
  // alone still fails the test.
  EXPECT_EQ(verify.output, "");
  const auto verify_user =
      sh("XDG_RUNTIME_DIR=" + shell_quoted(dir_.path()) + " systemd-analyze --user verify " + shell_quoted(user_unit));
  EXPECT_EQ(verify_user.exit_code, 0) << verify_user.output;
  EXPECT_EQ(verify_user.output, "");

  // A settings error (exit 2) stops the unit instead of restarting it every few seconds, and
  // the service reads the machine's settings only.
  for (const auto& path : {unit, user_unit}) {
    const auto text = sh("cat " + shell_quoted(path)).output;
    EXPECT_NE(text.find("\nRestartPreventExitStatus=2\n"), std::string::npos) << path;
  }
  // Checked for the system unit alone; the loop above covers what both units share.
  EXPECT_NE(sh("cat " + shell_quoted(unit)).output.find("\nEnvironment=QUOR_SERVICE=system\n"), std::string::npos);

  // 2.0 or lower: "OK" or better. The threshold counts tenths.
  const auto security = sh("systemd-analyze security --offline=true --threshold=20 " + shell_quoted(unit));
  EXPECT_EQ(security.exit_code, 0) << security.output;
  // This is narrower than the threshold: a rating of 2.0 passes `--threshold=20` but does not
  // start with "1.", and neither does 0.9. A unit that becomes stricter and drops below 1.0
  // therefore needs this text changed.
  EXPECT_NE(security.output.find("Overall exposure level for dravel-quor.service: 1."), std::string::npos)
      << security.output;
}

TEST_F(Installed, TheDebianPackagePassesLintianAndRunsUnpacked) {
  const std::string out = dir_ / "deb";
  const auto built = sh("DEB_COMPRESSION=gzip " + kSource + "/packaging/deb/build-deb " + shell_quoted(kBuild) + " " +
                        shell_quoted(out));
  ASSERT_EQ(built.exit_code, 0) << built.output;
  // The package path is taken from the last line of the build output. From "note\n/x/a.deb\n" the
  // trailing newline is dropped and the text after the remaining one is kept, giving "/x/a.deb".
  // With a single line `rfind` returns `npos`, which plus one wraps to 0, so the whole line is
  // kept.
  std::string deb = built.output;
  while (!deb.empty() && deb.back() == '\n') deb.pop_back();
  deb = deb.substr(deb.rfind('\n') + 1);
  ASSERT_TRUE(fs::exists(deb)) << built.output;

  // Joined with `&&`, so the one exit code covers both queries. The second prints the package's
  // `conffiles` list; dpkg keeps an owner's changes to files named there when it upgrades.
  const auto info =
      sh("dpkg-deb -f " + shell_quoted(deb) + " Package Depends && dpkg-deb -I " + shell_quoted(deb) + " conffiles");
  EXPECT_EQ(info.exit_code, 0) << info.output;
  EXPECT_NE(info.output.find("Package: dravel-quor\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("/etc/dravel-quor/quor.conf"), std::string::npos) << info.output;

  // Every bundled work is listed with its licence.
  const auto copyright =
      sh("dpkg-deb --fsys-tarfile " + shell_quoted(deb) + " | tar -xOf - ./usr/share/doc/dravel-quor/copyright");
  EXPECT_NE(copyright.output.find("Files: web/player/node_modules/hls.js/*\n"), std::string::npos) << copyright.output;
  EXPECT_NE(copyright.output.find("Copyright: 2017 Dailymotion"), std::string::npos) << copyright.output;
  EXPECT_NE(copyright.output.find("License: Apache-2.0\n"), std::string::npos) << copyright.output;

  // Only errors fail the test; warnings may appear in the output. Lifting the display limit stops
  // lintian from cutting short a tag that occurs many times.
  const auto lint = sh("lintian --fail-on error --no-tag-display-limit " + shell_quoted(deb));
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  EXPECT_EQ(lint.output.find("\nE: "), std::string::npos) << lint.output;

  const std::string unpacked = dir_ / "unpacked";
  // `-x` extracts the files without running maintainer scripts or registering the package, so the
  // test leaves the machine's package database alone.
  ASSERT_EQ(sh("dpkg-deb -x " + shell_quoted(deb) + " " + shell_quoted(unpacked)).exit_code, 0);
  const int api = free_port();
  // Nothing is bound to the earlier port yet, so a later call could return the same number; it is
  // drawn again until it differs.
  int web = free_port();
  while (web == api) web = free_port();
  int demo = free_port();
  while (demo == api || demo == web) demo = free_port();
  // The launcher runs from the unpacked tree with its data and cache in the temporary directory
  // and a `PATH` of system directories only, so it has to find its companion programs without help
  // from `PATH`.
  QuorProcess q({.args = {"-P", "pw", "--demo", "--api-port", std::to_string(api), "-p", std::to_string(web),
                          "--demo-port", std::to_string(demo)},
                 .env = {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache", "PATH=/usr/bin:/bin"},
                 .program = unpacked + "/usr/bin/dravel-quor"});
  ASSERT_TRUE(q.wait_for_output("[quor] Press Ctrl+C to stop.")) << q.out() << q.err();
  // Both paths lead back to the unpacked tree and not to a copy installed on the machine. The api
  // path is expected with its `..` in place, exactly as the launcher prints it.
  EXPECT_NE(q.out().find("  server:      " + unpacked + "/usr/bin/dravel-server\n"), std::string::npos) << q.out();
  EXPECT_NE(q.out().find("  api:         " + unpacked + "/usr/bin/../lib/dravel-quor/dravel-quor-api  ("),
            std::string::npos)
      << q.out();
  // The printed message is not taken as proof that the web port answers, so it is polled for up to
  // 20 seconds. This request carries no password, while the page request below sends one.
  ASSERT_TRUE(eventually([&] { return http_request(web, "GET", "/healthz").status == 200; }, std::chrono::seconds(20)));
  const auto page = http_request(web, "GET", "/", {{"X-Quor-Password", "pw"}});
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  q.signal(SIGTERM);
  // Exit code 0 after SIGTERM means the launcher handled the signal and shut down by itself.
  EXPECT_EQ(q.wait_exit(), 0);
}

}  // namespace
