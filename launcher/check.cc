/*
 * Works out, before a run, whether its needs are met, and prints the findings as a table. Each
 * check function returns one CheckRow built by good() or bad(); cmd_check gathers them in a fixed
 * order, hands them to check_table and turns the number of failed rows into the exit code. A
 * failed check does not stop the later ones, so one run shows every problem found. Ports are tried
 * by probing and binding, directories by permission bits and free space, upstream services by name
 * lookup and an HTTP request through libcurl.
 */
#include "launcher/check.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <tuple>

#include "common/env.h"
#include "common/files.h"
#include "common/password_token.h"
#include "common/unique_fd.h"
#include "launcher/commands.h"
#include "launcher/identity.h"
#include "launcher/locate.h"
#include "launcher/settings.h"
#include "launcher/status.h"

namespace {

constexpr unsigned long long kMiB = 1024ull * 1024;
// Least free space for the two directories cmd_check looks at. A run that finds less gets a ✗ row;
// exactly this much is enough, since the comparison is a strict less-than.
constexpr unsigned long long kDataMinFree = 16 * kMiB;
constexpr unsigned long long kCacheMinFree = 256 * kMiB;
constexpr long kServiceSeconds = 10;
constexpr std::size_t kServiceBodyMax = 64 * 1024;

CheckRow good(std::string what, std::string detail) { return {true, std::move(what), std::move(detail), {}}; }
CheckRow bad(std::string what, std::string detail, std::string fix) {
  return {false, std::move(what), std::move(detail), std::move(fix)};
}

// Gives a byte count for people to read: one decimal in GiB from 1 GiB up, whole MiB below.
// 1610612736 bytes become "1.5 GiB". The MiB division rounds down, so one byte short of 16 MiB
// shows as "15 MiB", and anything under 1 MiB as "0 MiB".
std::string size_text(unsigned long long bytes) {
  char text[32];
  if (bytes >= 1024 * kMiB) {
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / static_cast<double>(1024 * kMiB));
  } else {
    std::snprintf(text, sizeof text, "%llu MiB", bytes / kMiB);
  }
  return text;
}

// Tries the bind for real and drops the socket on return, without ever listening. Only a literal
// IPv4 or IPv6 address works: a host name fails both inet_pton calls and gives false, which
// check_port then reports as a taken port.
bool can_bind(const std::string& address, int port) {
  sockaddr_storage addr{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
  socklen_t len = 0;
  // v4 and v6 are two views of the same storage. Whichever branch matches sets the family, which
  // the socket call below reads back through ss_family, and the length that bind needs.
  if (::inet_pton(AF_INET, address.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v4;
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    len = sizeof *v6;
  } else {
    return false;
  }
  const UniqueFd fd(::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return false;
  const int one = 1, zero = 0;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);  // as the server binds
  // With V6ONLY off, a bind to :: covers IPv4 as well, so a program that holds the port on IPv4
  // alone is noticed too.
  if (addr.ss_family == AF_INET6) ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  return ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) == 0;
}

// The write callback for check_service: counts the body and keeps none of it. Returning 0 for a
// non-empty chunk makes curl stop with CURLE_WRITE_ERROR, which check_service accepts once a
// status has arrived. With 16 KiB chunks, the fourth reaches exactly 65536 and goes through; the
// fifth ends the transfer.
std::size_t discard(char*, std::size_t size, std::size_t count, void* user) {
  auto* total = static_cast<std::size_t*>(user);
  *total += size * count;
  return *total > kServiceBodyMax ? 0 : size * count;  // enough to know it answers
}

struct EasyCleanup {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct UrlCleanup {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> host_of(const std::string& url) {
  std::unique_ptr<CURLU, UrlCleanup> u(curl_url());
  char* host = nullptr;
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  // curl allocated the host text, so it is copied first and then released with curl_free, not free
  // or delete.
  std::string text = host;
  curl_free(host);
  return text;
}

// Picks out the failures that concern certificates or the handshake, so that check_service can
// point to the certificate and the CA list instead of the address.
bool is_tls_error(CURLcode code) {
  return code == CURLE_SSL_CONNECT_ERROR || code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CERTPROBLEM ||
         code == CURLE_SSL_CIPHER || code == CURLE_SSL_CACERT_BADFILE || code == CURLE_SSL_ISSUER_ERROR ||
         code == CURLE_SSL_ENGINE_NOTFOUND || code == CURLE_SSL_SHUTDOWN_FAILED || code == CURLE_SSL_CRL_BADFILE ||
         code == CURLE_SSL_PINNEDPUBKEYNOTMATCH || code == CURLE_SSL_INVALIDCERTSTATUS;
}

}  // namespace

std::string check_table(const std::vector<CheckRow>& rows) {
  std::string text;
  for (const auto& r : rows) {
    char head[64];
    // Pads the name to 18 columns so that the details line up: "web port" gets ten spaces after
    // it. A longer name pushes its detail to the right, and one past 63 characters is cut by the
    // buffer.
    std::snprintf(head, sizeof head, "%-18s", r.what.c_str());
    text += (r.ok ? "\u2713 " : "\u2717 ") + std::string(head) + " " + r.detail + "\n";
    if (!r.ok && !r.fix.empty()) text += "    fix: " + r.fix + "\n";
  }
  return text;
}

// The probe must come before the bind. A daemon that is already running holds the port, so trying
// the bind first would report our own program as another one.
CheckRow check_port(const std::string& what, const std::string& address, int port, const char* ping_path,
                    const std::string& setting) {
  const std::string where = address + ":" + std::to_string(port);
  // The wildcard addresses mean "every interface" to a listener but name no host to connect to, so
  // the probe goes to loopback. The bind test below still uses the address as given.
  const std::string host = address == "0.0.0.0" || address == "::" ? "127.0.0.1" : address;
  // A 503 counts as well as a 200: the daemon is there and answers, even if it reports itself
  // unready.
  if (const auto status = probe_http_at(host, port, ping_path); status && (*status == 200 || *status == 503)) {
    return good(what, where + " answers " + ping_path + " (dravel-quor runs)");
  }
  if (can_bind(address, port)) return good(what, where + " is free");
  return bad(what, where + " is taken by another program", "stop that program, or choose another port with " + setting);
}

namespace {

// May `who` (none: this process) create and remove files in the directory `st` describes?
bool may_write(const std::string& dir, const struct stat& st, const std::optional<ServiceUser>& who) {
  // AT_EACCESS asks for the effective user, the one that file creation is judged by; plain
  // access() would ask for the real one. Both bits are needed, because making an entry in a
  // directory takes write and search permission.
  if (!who) return ::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  if (who->uid == 0) return true;
  // As in the kernel, the first class that matches decides alone. For a directory of mode 0577
  // owned by `who`, the answer is no, although group and others may write.
  if (st.st_uid == who->uid) return (st.st_mode & S_IWUSR) && (st.st_mode & S_IXUSR);
  if (st.st_gid == who->gid) return (st.st_mode & S_IWGRP) && (st.st_mode & S_IXGRP);
  return (st.st_mode & S_IWOTH) && (st.st_mode & S_IXOTH);
}

}  // namespace

// Finds the directory to judge, then tests its type, its permissions and its free space, in that
// order, and returns at the first failure. `missing` changes only the wording, since a missing
// directory is judged by the parent it would be created in.
CheckRow check_writable_dir(const std::string& what, const std::string& dir, unsigned long long min_free,
                            const std::string& setting, const std::optional<ServiceUser>& who) {
  // Nothing is created: a missing directory is judged by the nearest one that exists.
  std::string existing = dir;
  // Climbs one component at a time: for /var/cache/a/b with only /var/cache present, it tries
  // /var/cache/a and stops at /var/cache. It also ends at "/" and at a relative name with no slash
  // left, so the path it leaves may still not exist; the stat below deals with that.
  while (::access(existing.c_str(), F_OK) != 0) {
    const auto slash = existing.find_last_of('/');
    if (slash == std::string::npos || existing == "/") break;
    // A slash at position 0 means the parent is the root; substr(0, 0) would give an empty path
    // instead.
    existing = slash == 0 ? "/" : existing.substr(0, slash);
  }
  struct stat st {};
  const bool missing = existing != dir;
  // Catches an ordinary file standing where a directory is needed, as well as a path of which
  // nothing exists.
  if (::stat(existing.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return bad(what, dir + " cannot be created", "create it for this user, or choose another with " + setting);
  }
  const std::string user = who ? "the service's user (" + who->name + ")" : "this user";
  if (!may_write(existing, st, who)) {
    if (missing) {
      return bad(what, dir + " cannot be created (" + existing + " is not writable)",
                 "create it for " + user + ", or choose another with " + setting);
    }
    return bad(what, dir + " is not writable", "give " + user + " write access to it, or set " + setting);
  }
  const std::string state = missing ? dir + " will be created" : dir + " is writable";
  struct statvfs fs {};
  // A file system that will not tell its size does not fail the check; the row just leaves out the
  // free space.
  if (::statvfs(existing.c_str(), &fs) != 0) return good(what, state);
  // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
  // of f_frsize. The cast widens before the multiplication: 4096 blocks of 4096 bytes make
  // 16777216, exactly 16 MiB, which passes kDataMinFree.
  const unsigned long long free_bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  if (free_bytes < min_free) {
    return bad(what, dir + " has only " + size_text(free_bytes) + " free",
               "free at least " + size_text(min_free) + " there, or choose another place with " + setting);
  }
  return good(what, state + ", " + size_text(free_bytes) + " free");
}

// Goes from the cheapest question to the dearest: is there an address, does it parse, does its
// host resolve, does it answer. The lookup is done apart from the request so that a DNS failure
// gets its own row text and fix.
CheckRow check_service(const std::string& what, const std::optional<std::string>& url, const std::string& setting) {
  if (!url) {
    return bad(what, "not configured (the built-in address is a placeholder)",
               "set " + setting + " in /etc/dravel-quor/quor.conf, or run with --demo");
  }
  const auto host = host_of(*url);
  if (!host) return bad(what, *url + " is not an address", "correct " + setting);
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A null service name asks for addresses only. The result is not passed to curl, which resolves
  // the host again for itself; only success matters here.
  if (const int rc = ::getaddrinfo(host->c_str(), nullptr, &hints, &found); rc != 0) {
    return bad(what, "DNS: " + *host + " does not resolve (" + ::gai_strerror(rc) + ")",
               "check " + setting + " and this machine's DNS");
  }
  ::freeaddrinfo(found);

  std::unique_ptr<CURL, EasyCleanup> h(curl_easy_init());
  if (!h) return bad(what, "no HTTP client", "");
  std::size_t received = 0;
  char error[CURL_ERROR_SIZE] = "";
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url->c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed: the 3xx is itself an answer from the configured service, and
  // following it would test some other address.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would touch the whole process.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // Bounds the whole transfer, connection included, so that a silent service delays the table by
  // ten seconds at most here.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, kServiceSeconds);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "dravel-quor-check/" QUOR_VERSION);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // A write error with a status in hand is discard() cutting off a long body, so it counts as an
  // answer. Without this exception a healthy service with a page over 64 KiB would fail.
  if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && status > 0)) {
    // curl fills the buffer only when it has details to give; otherwise the general text for the
    // code is used.
    const std::string why = *error ? error : curl_easy_strerror(code);
    if (is_tls_error(code))
      return bad(what, "TLS: " + why, "check the service's certificate and this machine's CA list");
    return bad(what, *url + ": " + why, "check " + setting + " and that the service is up");
  }
  // Statuses such as 401 or 404 pass, since they show that the service is reachable and working;
  // 5xx says that it is not.
  if (status >= 500) return bad(what, *url + " answers HTTP " + std::to_string(status), "the service fails; try later");
  return good(what, *url + " answers HTTP " + std::to_string(status));
}

namespace {

// Returns the first key that has a value, so the order of the list is the order of preference. A
// variable set to nothing counts as not set and the next key is tried.
std::optional<std::string> first_setting(std::initializer_list<const char*> keys) {
  for (const char* key : keys) {
    if (const char* v = std::getenv(key); v && *v) return std::string(v);
  }
  return std::nullopt;
}

CheckRow check_program(const char* name, const std::string& here, const std::string& fix) {
  if (auto path = find_program(name, here)) return good(name, *path);
  return bad(name, "not found next to dravel-quor or in PATH", fix);
}

// The web's signed-out list: absent or intact is fine; a damaged one is reported (the
// gates recover from it at the next sign-in check, and every visitor signs in again).
CheckRow check_signed_out(const std::string& data_dir) {
  const std::string path = quor_signed_out_path(data_dir);
  // Three states return from inside the switch; damaged breaks out to the long explanation below.
  switch (quor_signed_out_state(path)) {
    case SignedOutList::absent: return good("signed-out list", "none yet");
    case SignedOutList::intact: return good("signed-out list", path);
    case SignedOutList::unreadable:
      return bad("signed-out list", path + " cannot be read", "let the user that runs dravel-quor read and write it");
    case SignedOutList::damaged: break;
  }
  return bad("signed-out list", path + " is damaged (cut short or overwritten)",
             "nothing to do: the next sign-in check sets it aside, begins a fresh list and asks every visitor to "
             "sign in again; or remove it while dravel-quor is stopped, which does the same");
}

CheckRow check_identity() {
  const char* data = std::getenv("QUOR_DATA_DIR");
  const std::string path = (data && *data ? std::string(data) : launcher_data_dir()) + "/identity.json";
  // Signing in is optional, so a missing file passes. The test has to come before identity_load,
  // whose result is used only to ask whether a user is named: a file that exists but names none is
  // a failure.
  if (::access(path.c_str(), F_OK) != 0) return good("identity", "not signed in (optional: dravel-quor login)");
  const identity who = identity_load();
  if (!who.signed_in()) return bad("identity", path + " names no user", "run dravel-quor login again");
  return good("identity", who.email.empty() ? who.user_id : who.email);
}

}  // namespace

// `service` changes three things: a row for its user comes first, the directories are judged for
// that user, and a missing directory passes. The remaining rows are made the same way with or
// without it.
int cmd_check(const LauncherSettings& settings, const std::optional<ServiceView>& service) {
  std::vector<CheckRow> rows;
  if (service) {
    if (service->user) {
      rows.push_back(good("service user", service->user_name + " (uid " + std::to_string(service->user->uid) + ")"));
    } else {
      rows.push_back(bad("service user", service->user_name + " does not exist",
                         "install the package (its sysusers file makes the user), or run systemd-sysusers"));
    }
  }
  if (settings.error) {
    rows.push_back(bad("settings", *settings.error, "correct that line or value"));
  } else {
    rows.push_back(
        good("settings", std::to_string(settings.rows.size()) + " settings read (dravel-quor config lists them)"));
  }
  const RunOptions& o = settings.options;
  const auto password = find_password(o);
  // Three outcomes: no value means that finding the password failed and `error` says why, an empty
  // value means that none was given, and anything else passes. Only the origin is printed, not the
  // password.
  if (!password.password) {
    rows.push_back(bad("password", password.error, "fix the password file, or give the password another way"));
  } else if (password.password->empty()) {
    rows.push_back(bad("password", "not set",
                       "put it in a file only its owner may read and name it with QUOR_PASSWORD_FILE "
                       "(or --password-file, QUOR_PASSWORD, a systemd credential)"));
  } else {
    rows.push_back(good("password", "set, from " + password.origin));
  }

  const std::string here = exe_dir();
  if (auto server = find_server(o.server_bin, here)) {
    rows.push_back(good("dravel-server", *server));
  } else {
    rows.push_back(bad("dravel-server", "not found next to dravel-quor or in PATH",
                       "install it, or name it with QUOR_SERVER_BIN or --server-bin"));
  }
  for (const char* kind : {"api", "web"}) {
    // A run limited to one daemon needs only that daemon's routes, so --web-only skips "api" and
    // --api-only skips "web".
    if (std::string_view(kind) == "api" ? o.web_only : o.api_only) continue;
    const auto& given = std::string_view(kind) == "api" ? o.api_dir : o.web_dir;
    // A directory given by the owner is used even if it turns out empty. The search does not step
    // in for it, so the row names the directory that was asked for.
    const auto dir = given ? given : find_route_dir(here, kind);
    const std::string what = std::string(kind) + " routes";
    const std::string setting = std::string("QUOR_") + (std::string_view(kind) == "api" ? "API" : "WEB") + "_DIR";
    // Existing is not enough: a directory without a single route fails, with a text that tells it
    // from one not found at all.
    if (dir && quor_isdir(*dir) && count_routes(*dir) > 0) {
      rows.push_back(good(what, *dir + " (" + std::to_string(count_routes(*dir)) + " routes)"));
    } else {
      rows.push_back(
          bad(what, dir ? *dir + " holds no routes" : "not found", "install them, or name them with " + setting));
    }
  }
  if (!o.web_only)
    rows.push_back(check_port("api port", "127.0.0.1", o.api_port, "/api/ping", "--api-port or QUOR_API_PORT"));
  if (!o.api_only) {
    // Only the web address can be changed; the API port is checked on loopback. An unset or empty
    // QUOR_WEB_LISTEN means all IPv4 interfaces.
    const std::string listen = env_text("QUOR_WEB_LISTEN");
    rows.push_back(
        check_port("web port", listen.empty() ? "0.0.0.0" : listen, o.web_port, "/healthz", "--port or QUOR_WEB_PORT"));
  }

  const std::string data_dir = launcher_data_dir(o.data_dir);
  const std::string cache_dir = launcher_cache_dir(o.cache_dir);
  const std::optional<ServiceUser> who = service ? service->user : std::nullopt;
  for (const auto& [what, dir, min_free, setting] :
       {std::tuple{"data directory", data_dir, kDataMinFree, "--data-dir or QUOR_DATA_DIR"},
        std::tuple{"cache directory", cache_dir, kCacheMinFree, "--cache-dir or QUOR_CACHE_DIR"}}) {
    // Under systemd a missing directory is not this user's to make, so it passes without looking
    // at the parent or the free space. One that exists goes through the full check.
    if (service && ::access(dir.c_str(), F_OK) != 0) {
      rows.push_back(good(what, dir + " will be made by systemd at start"));
    } else {
      rows.push_back(check_writable_dir(what, dir, min_free, setting, who));
    }
  }
  rows.push_back(check_signed_out(data_dir));

  // A demo run needs the local demo program in place of the upstream services, so no service is
  // contacted and curl is not set up.
  if (o.demo) {
    rows.push_back(check_program("dravel-demo", here, "install dravel-demo next to dravel-quor"));
  } else {
    // Set up here, before check_service makes its first easy handle.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    rows.push_back(
        check_service("catalogue service", first_setting({"QUOR_DPIMDB_URL", "QUOR_DPIMDB_BASE"}), "QUOR_DPIMDB_URL"));
    rows.push_back(check_service("sign-in service", first_setting({"QUOR_LOGIN_URL"}), "QUOR_LOGIN_URL"));
    rows.push_back(check_service("link service", first_setting({"QUOR_GETLINK_BASE"}), "QUOR_GETLINK_BASE"));
    rows.push_back(check_service("streaming service", first_setting({"QUOR_STREAMING_URL"}), "QUOR_STREAMING_URL"));
    rows.push_back(
        check_service("people search", first_setting({"QUOR_SEARCH_SERVICE_URL"}), "QUOR_SEARCH_SERVICE_URL"));
  }
  const std::string ffmpeg_fix = "install Debian's ffmpeg package (apt install ffmpeg)";
  rows.push_back(check_program("ffprobe", here, ffmpeg_fix));
  rows.push_back(check_program("ffmpeg", here, ffmpeg_fix));
  rows.push_back(check_identity());

  std::printf("%s", check_table(rows).c_str());
  int failed = 0;
  // The count of ✗ rows decides both the last line and the exit code: 0 when all pass, 1 for one
  // failure or many.
  for (const auto& r : rows) failed += r.ok ? 0 : 1;
  if (failed == 0) {
    std::printf("\nAll checks passed.\n");
  } else {
    std::printf("\n%d check%s failed.\n", failed, failed == 1 ? "" : "s");
  }
  return failed == 0 ? 0 : 1;
}
