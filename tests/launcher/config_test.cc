// The launcher's configuration files as the owner meets them: `dravel-quor config`, the
// order of precedence, errors that name file and line, `dravel-quor check`, and a run (and
// the web's /healthz) driven by a file alone.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "common/unique_fd.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/upstream_server.h"

namespace {

using namespace quor::test;

// Each test gets a fresh fixture, so a temporary directory of its own. The helpers write settings
// files into it and build an environment that points the launcher there, which keeps the real
// machine's and user's files out of the result.
class Config : public ::testing::Test {
 protected:
  // Replaces a file of the same name, so a test's loop can reuse one path for row after row. The
  // stream is a temporary that closes at the end of its statement, so the text is on disk before
  // the path is returned. A replaced file keeps its mode.
  std::string write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ / name;
    std::ofstream(path) << text;
    return path;
  }
  // The machine's file at `system`, the user's under XDG_CONFIG_HOME.
  std::vector<std::string> env(const std::string& system, const std::string& user_text = "") const {
    // The stream below does not create directories, so this comes first. The user's file is
    // written on each call, even when the text is empty: a second env() in one test replaces what
    // the first one put there.
    std::filesystem::create_directories(dir_ / "xdg/dravel-quor");
    std::ofstream(dir_ / "xdg/dravel-quor/quor.conf") << user_text;
    // The / binds tighter than +, so each path is joined before its prefix is put on. Tests append
    // to this list, sometimes a second QUOR_CACHE_DIR, and expect the later entry to count. The
    // data and cache directories are named here but not made.
    return {"QUOR_SYSTEM_CONFIG=" + system, "XDG_CONFIG_HOME=" + dir_ / "xdg", "QUOR_DATA_DIR=" + dir_ / "data",
            "QUOR_CACHE_DIR=" + dir_ / "cache"};
  }
  // Must name the same path that env() writes, because expected origins and error messages are
  // built from it. The file exists only once env() has been called.
  std::string user_file() const { return dir_ / "xdg/dravel-quor/quor.conf"; }

  // Holds the settings files, passwords, data and cache of one test; the paths in expected output
  // are built from it.
  TempDir dir_{"launcher-config"};
};

// Matches a whole line, not a part of one: "QUOR_WEB_PORT=9004" alone is not found where the
// output says "QUOR_WEB_PORT=9004  # command line". The newline put before the text lets the first
// line match too; the last line matches only if it ends in a newline.
bool has_line(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Splits at newlines and keeps empty lines in the middle, but adds none for a final newline:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> check_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < out.size()) {
    const auto end = out.find('\n', at);
    // On a last line without a newline, end is npos and the count is far too large; substr cuts it
    // to what is left.
    lines.push_back(out.substr(at, end - at));
    // Moving to out.size() ends the loop; npos + 1 would wrap to 0 and start over from the first
    // line.
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

// The row of `what`: its first line, or "" when there is none.
std::string row(const std::string& out, const std::string& what) {
  // A row begins with a tick or a cross, which leaves out the indented "fix:" lines. The name
  // needs a blank on both sides, and the first match wins, so a name that also stands as a word in
  // an earlier row would return that row.
  for (const auto& line : check_lines(out)) {
    if (line.find(" " + what + " ") != std::string::npos && (line.starts_with("\u2713") || line.starts_with("\u2717")))
      return line;
  }
  // An empty row fails its caller as it should: starts_with is false on it and find gives npos, so
  // a missing row does not pass for a good one.
  return "";
}

// Each key is set in a different number of layers. QUOR_WEB_PORT is in both files and on the
// command line, QUOR_API_PORT in both files and the environment, QUOR_DEMO_PORT in the machine's
// file alone, so each printed origin shows which layer won.
TEST_F(Config, CommandLineBeatsEnvironmentBeatsUserFileBeatsSystemFile) {
  const auto system = write("system.conf",
                            "# the machine's\n"
                            "QUOR_WEB_PORT = 9001\n"
                            "QUOR_API_PORT=9101\n"
                            "QUOR_DEMO_PORT=9201\n"
                            "QUOR_TIMEOUT=7\n");
  // The blank line and the indented comment are there to be skipped: had either counted as a bad
  // line, the run would end with an error and not with 0.
  auto e = env(system, "QUOR_WEB_PORT=9002\nQUOR_API_PORT=9102\n\n  # indented comment\nQUOR_COUNTRY=DE\n");
  e.push_back("QUOR_API_PORT=9103");
  e.push_back("QUOR_COUNTRY=FR");
  const auto result = run_quor({.args = {"config", "-p", "9004"}, .env = e});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto& out = result.out;
  const std::string user = user_file();
  EXPECT_TRUE(has_line(out, "QUOR_WEB_PORT=9004  # command line")) << out;
  EXPECT_TRUE(has_line(out, "QUOR_API_PORT=9103  # environment")) << out;
  EXPECT_TRUE(has_line(out, "QUOR_DEMO_PORT=9201  # " + system + ":4")) << out;
  // No layer sets this key, so the built-in value is printed with its own origin.
  EXPECT_TRUE(has_line(out, "QUOR_DEMO=0  # default")) << out;
  EXPECT_TRUE(has_line(out, "QUOR_DATA_DIR=" + dir_ / "data" + "  # environment")) << out;
  EXPECT_TRUE(has_line(out, "QUOR_TIMEOUT=7  # " + system + ":5")) << out;  // handed to the routes
  EXPECT_TRUE(has_line(out, "QUOR_COUNTRY=FR  # environment")) << out;
  EXPECT_TRUE(has_line(out, "# password: not set")) << out;

  // Without the environment's values the user's file is next.
  const auto files_only = run_quor({.args = {"config"}, .env = env(system, "QUOR_API_PORT=9102\nQUOR_COUNTRY=DE\n")});
  EXPECT_TRUE(has_line(files_only.out, "QUOR_API_PORT=9102  # " + user + ":1")) << files_only.out;
  EXPECT_TRUE(has_line(files_only.out, "QUOR_WEB_PORT=9001  # " + system + ":2")) << files_only.out;
  EXPECT_TRUE(has_line(files_only.out, "QUOR_COUNTRY=DE  # " + user + ":2")) << files_only.out;
}

// Values are read as the routes read them: blanks and double quotes around them go, so a
// quoted address reaches the web as the address itself.
TEST_F(Config, QuotesAndBlanksAroundAValueAreDropped) {
  // Three forms of the same thing: blanks around the equals sign, a tab before the name with
  // blanks after the closing quote, and a quoted number. The last one shows that the quotes go
  // before the value is checked, as 20 is then accepted as a number of seconds.
  const auto system = write("system.conf",
                            "QUOR_SITE_URL = \"http://host:8154\"\n"
                            "\tQUOR_LANGUAGE=\"de-DE\"  \n"
                            "QUOR_TIMEOUT=\"20\"\n");
  const auto result = run_quor({.args = {"config"}, .env = env(system)});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(has_line(result.out, "QUOR_SITE_URL=http://host:8154  # " + system + ":1")) << result.out;
  EXPECT_TRUE(has_line(result.out, "QUOR_LANGUAGE=de-DE  # " + system + ":2")) << result.out;
  EXPECT_TRUE(has_line(result.out, "QUOR_TIMEOUT=20  # " + system + ":3")) << result.out;
}

TEST_F(Config, ThePasswordIsNeverShown) {
  // Every password in this test contains the word "secret", so one search of the output covers all
  // rows. The file's name must not contain it, nor may any other path that could be printed.
  const auto secret_file = write("pw", "file-secret\n");
  ::chmod(secret_file.c_str(), 0600);
  struct row {
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string origin;
  };
  // One row for each way to hand over a password. The origin is the launcher's own wording,
  // compared in full; for the credential it includes the path of the file named "password" in the
  // credentials directory.
  const row rows[] = {
      {{"config", "-P", "cli-secret"}, {}, "command line (-P)"},
      {{"config"}, {"QUOR_PASSWORD=env-secret"}, "environment (QUOR_PASSWORD)"},
      {{"config", "--password-file", secret_file}, {}, "command line (--password-file)"},
      {{"config"}, {"CREDENTIALS_DIRECTORY=" + dir_.path()}, "systemd credential (" + dir_ / "password" + ")"},
  };
  // Written before the loop, yet it does not disturb the other rows: only the last row's
  // environment names this directory as the place for credentials.
  std::ofstream(dir_ / "password") << "credential-secret\n";
  ::chmod((dir_ / "password").c_str(), 0600);
  for (const auto& r : rows) {
    // The null device stands in for the machine's file: it reads as empty, so the password comes
    // from the row alone.
    auto e = env("/dev/null");
    e.insert(e.end(), r.env.begin(), r.env.end());
    const auto result = run_quor({.args = r.args, .env = e});
    EXPECT_EQ(result.exit_code, 0) << r.origin << result.err;
    EXPECT_TRUE(has_line(result.out, "# password: set, from " + r.origin + " (never shown)")) << result.out;
    EXPECT_EQ(result.out.find("secret"), std::string::npos) << result.out;
  }
}

// systemd 254 and later hand a credential root-owned, mode 0400, with an ACL for the
// service's user, which shows as a group read bit: that is a credential's layout, not a
// password file's.
TEST_F(Config, ACredentialMayBeReadableThroughItsAcl) {
  // A directory of its own, so that the same file can be given first as a credential and then by
  // name as a password file, with nothing but the way of naming it changed.
  const auto credentials = dir_ / "credentials";
  std::filesystem::create_directories(credentials);
  const std::string password = credentials + "/password";
  std::ofstream(password) << "credential-secret\n";
  ::chmod(password.c_str(), 0440);
  // Names the directory, not the file's mode, so the same list serves again below after the mode
  // has been widened to 0444.
  auto e = env("/dev/null");
  e.push_back("CREDENTIALS_DIRECTORY=" + credentials);
  const auto as_credential = run_quor({.args = {"config"}, .env = e});
  EXPECT_EQ(as_credential.exit_code, 0) << as_credential.err;
  EXPECT_TRUE(has_line(as_credential.out, "# password: set, from systemd credential (" + password + ") (never shown)"))
      << as_credential.out;
  // The same file named as a password file is too open, and so is a credential others may read.
  const auto as_file = run_quor({.args = {"check", "--password-file", password}, .env = env("/dev/null")});
  // The very file accepted as a credential with mode 0440 is refused here, where the group read
  // bit counts against it. A missing row would give npos and fail this line as well.
  EXPECT_NE(row(as_file.out, "password").find("may be read by other users"), std::string::npos) << as_file.out;
  ::chmod(password.c_str(), 0444);
  const auto open_credential = run_quor({.args = {"check"}, .env = e});
  EXPECT_NE(row(open_credential.out, "password").find("may be read by other users"), std::string::npos)
      << open_credential.out;
}

// The machine's service (QUOR_SERVICE=system in its unit) reads the machine's file only: its
// HOME is its own state directory, which it may write.
TEST_F(Config, TheSystemServiceReadsOnlyTheMachinesFile) {
  const auto system = write("system.conf", "QUOR_WEB_PORT=9001\n");
  // The user's file would normally beat the machine's, so seeing 9001 and not 9002 proves that it
  // was left out altogether. The program path is checked too, as a value only that file holds.
  auto e = env(system, "QUOR_WEB_PORT=9002\nQUOR_SERVER_BIN=/tmp/anything\n");
  e.push_back("QUOR_SERVICE=system");
  const auto result = run_quor({.args = {"config"}, .env = e});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_TRUE(has_line(result.out, "QUOR_WEB_PORT=9001  # " + system + ":1")) << result.out;
  EXPECT_EQ(result.out.find("/tmp/anything"), std::string::npos) << result.out;
  // The switch itself is not a setting and so does not appear in the listing.
  EXPECT_EQ(result.out.find("QUOR_SERVICE"), std::string::npos) << result.out;
}

// Each row is a whole settings file with one bad line and the message expected for it. The message
// is compared exactly, so a change to the launcher's wording has to be made here as well.
TEST_F(Config, ABadLineIsAnErrorNamingFileAndLine) {
  struct row {
    std::string text;
    // Begins with the number of the bad line; the program's name and the file's path are put
    // before it in the loop.
    std::string why;
  };
  const row rows[] = {
      {"QUOR_WEB_PORT=9000\nnot a setting\n", "2: expected KEY=VALUE, found 'not a setting'"},
      {"quor_web_port=9000\n", "1: 'quor_web_port' is not a setting name (upper-case letters, digits and _)"},
      {"=9000\n", "1: '' is not a setting name (upper-case letters, digits and _)"},
      {"# ok\n\nQUOR_WEB_PORT=http\n", "3: QUOR_WEB_PORT must be a port from 1 to 65535, not 'http'"},
      {"QUOR_API_PORT=70000\n", "1: QUOR_API_PORT must be a port from 1 to 65535, not '70000'"},
      {"QUOR_DEMO=maybe\n", "1: QUOR_DEMO must be 1 or 0 (yes/no, true/false, on/off), not 'maybe'"},
      {"QUOR_TRUSTED_PROXIES=127.0.0.1, proxy.local\n",
       "1: QUOR_TRUSTED_PROXIES must list IP addresses and CIDR ranges (such as 127.0.0.1, 10.0.0.0/8, ::1), not "
       "'127.0.0.1, proxy.local'"},
      {"QUOR_WEB_LISTEN=localhost\n",
       "1: QUOR_WEB_LISTEN must be an IP address (such as 127.0.0.1, 0.0.0.0 or ::), not 'localhost'"},
      {"SERVER_MAX_ROUTES=0\n", "1: SERVER_MAX_ROUTES must be a number from 1 to 1024, not '0'"},
      {"SERVER_COMPRESSION=zstd\n", "1: SERVER_COMPRESSION must be on, off, gzip or br, not 'zstd'"},
      {"SERVER_SCRIPT_DIR=/tmp\n", "1: SERVER_SCRIPT_DIR is dravel-quor's own to set, not a setting of quor.conf"},
      {"SERVER_LISTEN=::\n", "1: SERVER_LISTEN is set with QUOR_WEB_LISTEN"},
      {"SERVER_TRUSTED_PROXIES=::1\n", "1: SERVER_TRUSTED_PROXIES is set with QUOR_TRUSTED_PROXIES"},
      {"SERVER_THREADS=4\n", "1: SERVER_THREADS is not a setting of dravel-server that quor.conf may give"},
      {"QUOR_TIMOUT=5\n", "1: QUOR_TIMOUT is not a setting of dravel-quor (a typing error?)"},
      {"FOO=bar\n", "1: FOO is not a setting of dravel-quor (a typing error?)"},
      {"QUOR_TIMEOUT=abc\n", "1: QUOR_TIMEOUT must be a whole number of seconds, 1 or more, not 'abc'"},
      {"QUOR_TIMEOUT=-5\n", "1: QUOR_TIMEOUT must be a whole number of seconds, 1 or more, not '-5'"},
      {"QUOR_CACHE_MAX_BYTES=lots\n", "1: QUOR_CACHE_MAX_BYTES must be a number of bytes, 1 or more, not 'lots'"},
      {"QUOR_UPSTREAM_RETRY=1.5\n", "1: QUOR_UPSTREAM_RETRY must be a whole number, 0 or more, not '1.5'"},
      {"QUOR_WEB_PORT=9000 # comment\n", "1: QUOR_WEB_PORT must be a port from 1 to 65535, not '9000 # comment'"},
      {"QUOR_COUNTRY=DE # Germany\n",
       "1: QUOR_COUNTRY: a comment stands on a line of its own, not after a value ('DE # Germany')"},
      {"QUOR_SITE_URL=host:8154\n", "1: QUOR_SITE_URL must be an http:// or https:// address, not 'host:8154'"},
      {"QUOR_LOGOUT_URL=javascript:alert(1)\n",
       "1: QUOR_LOGOUT_URL must be an http:// or https:// address, or a path beginning with /, not "
       "'javascript:alert(1)'"},
      {"QUOR_ACCESS_LOG=xml\n", "1: QUOR_ACCESS_LOG must be text or json, not 'xml'"},
      {"QUOR_ACCESS_LOG_HEALTH=no\n", "1: QUOR_ACCESS_LOG_HEALTH must be on or off, not 'no'"},
      {"QUOR_API_URL=http://127.0.0.1:1\n", "1: QUOR_API_URL is dravel-quor's own to set, not a setting of quor.conf"},
      {"QUOR_PASSWORD=hunter2\n",
       "1: QUOR_PASSWORD does not belong in a settings file; put the password in a file only its owner may "
       "read and name that file with QUOR_PASSWORD_FILE"},
  };
  for (const auto& r : rows) {
    const auto system = write("bad.conf", r.text);
    // A bad file stops a run, status and whoami just as it stops config, with the same single line
    // on the error stream. The first list spells out its type because bare braces give the
    // compiler nothing to deduce it from.
    for (const auto& args : {std::vector<std::string>{"config"}, {"-P", "pw"}, {"status"}, {"whoami"}}) {
      const auto result = run_quor({.args = args, .env = env(system)});
      EXPECT_EQ(result.exit_code, 2) << r.text;
      EXPECT_EQ(result.err, "dravel-quor: " + system + ":" + r.why + "\n") << r.text;
      EXPECT_EQ(result.out, "");
    }
  }
  // The user's file is read, and reported, the same way.
  const auto result = run_quor({.args = {"config"}, .env = env("/dev/null", "QUOR_DEMO=1\noops\n")});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "dravel-quor: " + user_file() + ":2: expected KEY=VALUE, found 'oops'\n");
}

// A settings file names the programs that run with the password in their environment: one
// that others may write, or that names a program others may write, is refused.
TEST_F(Config, AFileOrProgramOthersMayWriteIsRefused) {
  // A harmless program whose mode can be changed. Its content does not matter to the rows below,
  // which expect the launcher to stop before running anything.
  const auto script = write("server.sh", "#!/bin/sh\nexit 0\n");
  struct row {
    std::string text;
    mode_t conf_mode;
    mode_t script_mode;
    std::string why;  // after "<file>"
  };
  // The first two rows open up the settings file and leave the program alone, the last two do the
  // reverse. The group in the messages is this process's effective one, which the files it creates
  // are expected to carry.
  const row rows[] = {
      {"QUOR_WEB_PORT=9000\n", 0666, 0755,
       ": may be written by every user; a settings file names the programs that run, so only its owner or root may "
       "write it (chmod go-w)"},
      {"QUOR_WEB_PORT=9000\n", 0664, 0755,
       ": may be written by the group (gid " + std::to_string(::getegid()) +
           "); a settings file names the programs that run, so only its owner or root may write it (chmod go-w)"},
      {"QUOR_SERVER_BIN=" + script + "\n", 0644, 0777,
       ":1: QUOR_SERVER_BIN names " + script +
           ", which may be written by every user; only its owner or root may write a program dravel-quor runs"},
      {"QUOR_FFPROBE_BIN=" + script + "\n", 0600, 0775,
       ":1: QUOR_FFPROBE_BIN names " + script + ", which may be written by the group (gid " +
           std::to_string(::getegid()) + "); only its owner or root may write a program dravel-quor runs"},
  };
  for (const auto& r : rows) {
    // The same two paths serve every row, and rewriting a file leaves its old mode in place. Both
    // modes are therefore set afresh after the write; chmod also gives the exact bits, whereas the
    // mode at creation depends on the umask.
    const auto system = write("quor.conf", r.text);
    ::chmod(system.c_str(), r.conf_mode);
    ::chmod(script.c_str(), r.script_mode);
    const auto run = run_quor({.args = {"-P", "pw"}, .env = env(system)});
    EXPECT_EQ(run.exit_code, 2) << r.text;
    // The reason starts at the colon after the path: a fault of the file as a whole has no line
    // number, one in a value has ":1:".
    EXPECT_EQ(run.err, "dravel-quor: " + system + r.why + "\n");
    EXPECT_EQ(run.out, "");
  }
  // Owner-only files and programs are fine.
  const auto system = write("quor.conf", "QUOR_SERVER_BIN=" + script + "\n");
  ::chmod(system.c_str(), 0644);
  ::chmod(script.c_str(), 0755);
  const auto config = run_quor({.args = {"config"}, .env = env(system)});
  EXPECT_EQ(config.exit_code, 0) << config.err;
  EXPECT_TRUE(has_line(config.out, "QUOR_SERVER_BIN=" + script + "  # " + system + ":1")) << config.out;
}

// Values from the environment are checked as well, but there is no file or line to name, so the
// message begins straight after the program's name.
TEST_F(Config, AnInvalidPortInTheEnvironmentIsRefused) {
  auto e = env("/dev/null");
  e.push_back("QUOR_WEB_PORT=0");
  const auto result = run_quor({.args = {"-P", "pw"}, .env = e});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.err, "dravel-quor: invalid port\n");

  // Starts again from a clean list, so that the proxies are the one bad value in this run. An IPv4
  // prefix has at most 32 bits, which makes /33 invalid although the address before it is fine.
  e = env("/dev/null");
  e.push_back("QUOR_TRUSTED_PROXIES=10.0.0.0/33");
  const auto proxies = run_quor({.args = {"-P", "pw"}, .env = e});
  EXPECT_EQ(proxies.exit_code, 2);
  EXPECT_EQ(proxies.err,
            "dravel-quor: QUOR_TRUSTED_PROXIES must list IP addresses and CIDR ranges (such as 127.0.0.1, 10.0.0.0/8, "
            "::1), not '10.0.0.0/33'\n");
}

// A run whose ports, password and demo switch all come from the machine's file; the web's
// /healthz answers 200 without sign-in while the API answers, 503 with the reason once not.
TEST_F(Config, ARunTakesItsSettingsFromTheFileAndHealthzFollowsTheApi) {
  // The three ports have to differ, as three daemons listen at once. Nothing here promises that a
  // later free_port() call gives a new number, so each is drawn again until it matches none of the
  // earlier ones.
  const int api = free_port();
  int web = free_port();
  while (web == api) web = free_port();
  int demo = free_port();
  while (demo == api || demo == web) demo = free_port();
  const auto password = write("password", "from-a-file\n");
  ::chmod(password.c_str(), 0600);
  const auto system =
      write("quor.conf", "QUOR_API_PORT=" + std::to_string(api) + "\nQUOR_WEB_PORT=" + std::to_string(web) +
                             "\nQUOR_DEMO=yes\nQUOR_DEMO_PORT=" + std::to_string(demo) +
                             "\nQUOR_PASSWORD_FILE=" + password + "\nQUOR_ACCESS_LOG=json\n");
  // No arguments at all: whatever the run does differently from the defaults must have come from
  // the file.
  QuorProcess q({.args = {}, .env = env(system)});
  ASSERT_TRUE(q.wait_for_output("[quor] Press Ctrl+C to stop.")) << q.out() << q.err();
  // The launcher's ready line does not say that the API answers yet, so /healthz is polled until
  // it does. Checking it once here could still meet a 503.
  ASSERT_TRUE(eventually([&] { return http_request(web, "GET", "/healthz").status == 200; }, std::chrono::seconds(20)))
      << q.out();
  const auto ok = http_request(web, "GET", "/healthz");
  EXPECT_EQ(ok.body, "ok\n");
  EXPECT_EQ(ok.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(ok.header("Cache-Control"), "no-store");
  // The password from the file opens the site.
  EXPECT_EQ(http_request(web, "GET", "/settings", {{"X-Quor-Password", "from-a-file"}}).status, 200);
  // A wrong password is redirected and not answered with an error. This request also produces the
  // log entry with status 302 that is waited for below.
  EXPECT_EQ(http_request(web, "GET", "/settings", {{"X-Quor-Password", "wrong"}}).status, 302);
  // Both daemons log JSON lines, as the file says.
  EXPECT_TRUE(q.wait_for_output("[web] {\"time\":")) << q.out();
  EXPECT_TRUE(q.wait_for_output("\"path\":\"/settings\",\"status\":302,")) << q.out();
  EXPECT_TRUE(q.wait_for_output("[api] {\"time\":")) << q.out();

  // The password goes only where a gate checks it: the route servers, not the demo.
  const pid_t api_pid = daemon_pid(q.out(), "api");
  // Must stop the test on a missing pid: further down this number goes to kill(), where 0 would
  // signal the test's own process group and -1 every process it may signal.
  ASSERT_GT(api_pid, 0);
  const pid_t demo_pid = daemon_pid(q.out(), "demo");
  ASSERT_GT(demo_pid, 0);
  auto environment = [](pid_t pid) {  // every entry between two NUL bytes
    // Linux lists a process's environment here as entries that each end in a NUL byte. The file is
    // read as binary up to its end.
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    return std::string(1, '\0') + std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A NUL on both sides makes this match one complete entry, not the tail of a longer name or the
  // start of a longer value. The NULs are built as strings because a literal "\0" would be taken
  // as an empty C string.
  const std::string entry = std::string(1, '\0') + "QUOR_PASSWORD=from-a-file" + std::string(1, '\0');
  EXPECT_NE(environment(api_pid).find(entry), std::string::npos);
  // Searches for the name without a value, so the demo fails this check whatever password it was
  // given.
  EXPECT_EQ(environment(demo_pid).find(std::string(1, '\0') + "QUOR_PASSWORD="), std::string::npos);

  // The API gone (and kept down while it restarts): the web says why.
  ::kill(api_pid, SIGKILL);
  // There is a race here: the launcher may have restarted the API before this request arrives.
  // Both outcomes are accepted, but a 503 has to carry the reason.
  const auto down = http_request(web, "GET", "/healthz");
  if (down.status == 503) {
    EXPECT_EQ(down.body, "unhealthy: the API does not answer /api/ping\n");
  } else {
    EXPECT_EQ(down.status, 200);  // restarted already: a healthy answer is right too
  }
  q.signal(SIGTERM);
  // The exit code is 0 although one daemon was killed on the way: a stop on SIGTERM counts as a
  // normal end.
  EXPECT_EQ(q.wait_exit(), 0);
}

// The web listens where the file says, and takes the route server's limits from it.
TEST_F(Config, TheWebListensWhereTheFileSaysWithTheFilesLimits) {
  // With --web-only no API is started, but its port is still given so that it differs from the
  // web's.
  const int web = free_port();
  int api = free_port();
  while (api == web) api = free_port();
  const auto system = write("quor.conf", "QUOR_WEB_LISTEN=127.0.0.1\nSERVER_MAX_PEER_CONNECTIONS=2\n");
  QuorProcess q({.args = {"-P", "pw", "--web-only", "-p", std::to_string(web), "--api-port", std::to_string(api)},
                 .env = env(system)});
  ASSERT_TRUE(q.wait_for_output("[quor] Press Ctrl+C to stop.")) << q.err();
  // The address from the file has to show up in two places: in the URL the launcher prints and,
  // below, in the line that reports the listening socket.
  EXPECT_NE(q.out().find("web url:     http://127.0.0.1:" + std::to_string(web) + "\n"), std::string::npos) << q.out();
  ASSERT_TRUE(eventually([&] { return port_accepts(web); }));
  EXPECT_NE(q.out().find("listening on 127.0.0.1:" + std::to_string(web)), std::string::npos) << q.out();
  // Two connections from this address are all it may hold: a third is refused.
  std::vector<UniqueFd> held;
  // The connections are opened and left silent; merely holding them uses up the limit of 2.
  // UniqueFd keeps them open while they are in the vector and closes them if an ASSERT leaves the
  // test early.
  for (int i = 0; i < 2; ++i) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence htons and htonl.
    to.sin_port = htons(static_cast<uint16_t>(web));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    held.push_back(std::move(fd));
  }
  const auto refused = http_request(web, "GET", "/login");
  // The refusal is a proper HTTP answer with a body, not just a closed connection.
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(refused.body, "503 Server is busy\n");
  // Closes both sockets. The server needs a moment to notice, so the next request is repeated
  // until it is let in, which shows that the places are given back.
  held.clear();
  EXPECT_TRUE(eventually([&] { return http_request(web, "GET", "/login").status == 200; }));
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
}

// Nothing listens on the API's port here, so the 503 is certain, unlike in the test above where a
// restart may come first.
TEST_F(Config, HealthzWithoutAnApiIsUnavailable) {
  const int web = free_port();
  int api = free_port();
  while (api == web) api = free_port();
  QuorProcess q({.args = {"-P", "pw", "--web-only", "-p", std::to_string(web), "--api-port", std::to_string(api)},
                 .env = env("/dev/null")});
  ASSERT_TRUE(q.wait_for_output("[quor] Press Ctrl+C to stop.")) << q.err();
  // Waits for the port and not for a 200 from /healthz, which would not come without an API.
  ASSERT_TRUE(eventually([&] { return port_accepts(web); }));
  const auto res = http_request(web, "GET", "/healthz");
  EXPECT_EQ(res.status, 503);
  EXPECT_EQ(res.body, "unhealthy: the API does not answer /api/ping\n");
  q.signal(SIGTERM);
  EXPECT_EQ(q.wait_exit(), 0);
}

// Takes over the fixture and its helpers unchanged; the separate class gives the tests of the
// check command a suite name of their own.
class Check : public Config {};

TEST_F(Check, AllGoodWithTheDemoAndFreePorts) {
  // Free ports are passed explicitly, since a default port in use on the machine would turn its
  // row into a failure.
  const int api = free_port();
  int web = free_port();
  while (web == api) web = free_port();
  const auto result = run_quor(
      {.args = {"check", "-P", "check-secret", "--demo", "--api-port", std::to_string(api), "-p", std::to_string(web)},
       .env = env("/dev/null")});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  for (const char* what :
       {"settings", "password", "dravel-server", "api routes", "web routes", "api port", "web port", "data directory",
        "cache directory", "signed-out list", "dravel-demo", "ffprobe", "ffmpeg", "identity"}) {
    // A row that is missing comes back as "" and fails here too, so this proves that each name was
    // printed as well as passed.
    EXPECT_TRUE(row(result.out, what).starts_with("\u2713")) << what << "\n" << result.out;
  }
  EXPECT_TRUE(result.out.ends_with("\nAll checks passed.\n")) << result.out;
  EXPECT_EQ(result.out.find("check-secret"), std::string::npos);
}

// Sets up many faults at once and expects one run to report them all: check goes on after a failed
// row. A few sound parts are mixed in to show that one failure does not spoil its neighbours.
TEST_F(Check, EachProblemIsAFailedRowWithItsFix) {
  UpstreamServer up;
  up.set_default({.status = 200, .body = "{}"});
  UpstreamServer failing;
  failing.set_default({.status = 503});
  // A port something else holds: this test's own listener.
  RouteServer other(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api");
  // An ordinary file where a directory is needed: the cache path below leads through it, so that
  // directory cannot be made, not even by root.
  std::ofstream(dir_ / "not-a-dir") << "x";
  std::filesystem::create_directories(dir_ / "data");
  // A few bytes of text in place of the index, for the signed-out list's row to find. The data
  // directory around it is sound and must still pass.
  std::ofstream(dir_ / "data/signed-out.idx") << "cut sh";

  auto e = env(write("bad.conf", "oops\n"));
  e.push_back("QUOR_DPIMDB_URL=" + up.url());
  e.push_back("QUOR_LOGIN_URL=" + failing.url() + "/api/User/LogIn");
  // Names under .invalid are reserved and do not exist in the public DNS, so this fails at name
  // resolution on any ordinary network.
  e.push_back("QUOR_GETLINK_BASE=https://getlink.quor-check.invalid");
  e.push_back("QUOR_STREAMING_URL=" + up.url());
  e.push_back("QUOR_CACHE_DIR=" + dir_ / "not-a-dir/cache");
  const auto result = run_quor({.args = {"check", "-p", std::to_string(other.port())}, .env = e});
  // The bad settings file gives 1 and not the 2 other commands end with: check turns that error
  // into a failed row and carries on.
  EXPECT_EQ(result.exit_code, 1) << result.out;
  const auto& out = result.out;
  struct expectation {
    const char* what;
    bool ok;
    // Only the beginning of the advice, so text that follows it in the output is not compared.
    std::string fix;  // "" when the row passes
  };
  const expectation rows[] = {
      {"settings", false, "correct that line or value"},
      {"password", false, "put it in a file only its owner may read and name it with QUOR_PASSWORD_FILE"},
      {"web port", false, "stop that program, or choose another port with --port or QUOR_WEB_PORT"},
      {"data directory", true, ""},
      {"signed-out list", false, "nothing to do: the next sign-in check sets it aside"},
      {"cache directory", false, "create it for this user, or choose another with --cache-dir or QUOR_CACHE_DIR"},
      {"catalogue service", true, ""},
      {"sign-in service", false, "the service fails; try later"},
      {"link service", false, "check QUOR_GETLINK_BASE and this machine's DNS"},
      {"streaming service", true, ""},
      {"people search", false, "set QUOR_SEARCH_SERVICE_URL in /etc/dravel-quor/quor.conf, or run with --demo"},
  };
  for (const auto& r : rows) {
    const std::string line = row(out, r.what);
    ASSERT_FALSE(line.empty()) << r.what << "\n" << out;
    EXPECT_TRUE(line.starts_with(r.ok ? "\u2713" : "\u2717")) << line;
    if (!r.ok) {
      // Looks for the row and its advice together, so the advice has to stand directly under the
      // row it belongs to.
      const auto at = out.find(line + "\n    fix: ");
      ASSERT_NE(at, std::string::npos) << line << "\n" << out;
      // The 10 skips what stands between the row and the advice: one newline, four blanks and the
      // five characters of "fix: ".
      EXPECT_EQ(out.compare(at + line.size() + 10, r.fix.size(), r.fix), 0) << out;
    }
  }
  EXPECT_NE(row(out, "settings").find(dir_ / "bad.conf" + ":1: expected KEY=VALUE"), std::string::npos) << out;
  EXPECT_NE(row(out, "sign-in service").find("answers HTTP 503"), std::string::npos) << out;
  EXPECT_NE(row(out, "link service").find("DNS: getlink.quor-check.invalid does not resolve"), std::string::npos)
      << out;
}

// check looks and changes nothing: a missing directory is judged by the one it would be
// made in, and stays missing.
TEST_F(Check, ChangesNothing) {
  auto e = env("/dev/null");
  // Two levels are missing here, so the check has to go up past "new" to the test's directory,
  // which exists and can be written to.
  e.push_back("QUOR_CACHE_DIR=" + dir_ / "new/cache");
  // The exit code is not looked at: no password is given, which is a failed row in itself and has
  // nothing to do with this test.
  const auto result = run_quor({.args = {"check", "--demo"}, .env = e});
  EXPECT_TRUE(row(result.out, "data directory").find(dir_ / "data will be created") != std::string::npos) << result.out;
  EXPECT_TRUE(row(result.out, "cache directory").starts_with("\u2713")) << result.out;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "new"));
}

// check --service sees what the unit gives the service: the machine's file only, its
// credential, its directories as its user may use them, and none of the caller's settings.
TEST_F(Check, AsTheServiceSeesIt) {
  const auto system = write("system.conf", "QUOR_DEMO=1\n");
  const auto credentials = dir_ / "etc";
  std::filesystem::create_directories(credentials);
  std::ofstream(credentials + "/password") << "service-secret\n";
  ::chmod((credentials + "/password").c_str(), 0600);
  std::filesystem::create_directories(dir_ / "cache");
  ::chmod((dir_ / "cache").c_str(), 0700);  // root's, not the service user's
  // The user's file holds a line that is no setting, so the settings row can pass only if that
  // file is not read.
  auto e = env(system, "this line would fail the user's file\n");
  e.push_back("QUOR_PASSWORD=callers-secret");
  e.push_back("QUOR_WEB_PORT=1");  // the caller's environment is not the service's
  // Named but not created. The row must say that systemd will make it, and the directory must
  // still be missing after the check.
  e.push_back("STATE_DIRECTORY=" + dir_ / "state");
  e.push_back("CACHE_DIRECTORY=" + dir_ / "cache");
  e.push_back("CREDENTIALS_DIRECTORY=" + credentials);
  // Keep this entry last: the second run below replaces it through e.back().
  e.push_back("QUOR_SERVICE_USER=nobody");
  const auto result = run_quor({.args = {"check", "--service"}, .env = e});
  const auto& out = result.out;
  // The blanks are part of the comparison: the name is padded to a fixed column. The uid is left
  // open because it differs between systems.
  EXPECT_TRUE(row(out, "service user").starts_with("\u2713 service user       nobody (uid ")) << out;
  EXPECT_TRUE(row(out, "settings").starts_with("\u2713")) << out;
  EXPECT_NE(row(out, "password").find("systemd credential (" + credentials + "/password)"), std::string::npos) << out;
  // The default port, which shows that neither file set one and that the caller's QUOR_WEB_PORT=1
  // was ignored.
  EXPECT_NE(row(out, "web port").find(":8154 "), std::string::npos) << out;
  EXPECT_NE(row(out, "data directory").find(dir_ / "state will be made by systemd at start"), std::string::npos) << out;
  if (::geteuid() == 0) {  // only root's directories keep nobody out
    EXPECT_TRUE(row(out, "cache directory").starts_with("\u2717 cache directory    " + dir_ / "cache is not writable"))
        << out;
    EXPECT_NE(out.find("fix: give the service's user (nobody) write access to it"), std::string::npos) << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "state"));
  // The caller's password and the service's both contain this word, so one search covers the two.
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;

  // Everything else stays as it was, so the unknown user is the one thing that changed between the
  // two runs.
  e.back() = "QUOR_SERVICE_USER=quor-no-such-user";
  const auto no_user = run_quor({.args = {"check", "--service"}, .env = e});
  EXPECT_EQ(no_user.exit_code, 1);
  EXPECT_TRUE(
      row(no_user.out, "service user").starts_with("\u2717 service user       quor-no-such-user does not exist"))
      << no_user.out;
}

}  // namespace
