/*
 * Runs nginx or Caddy as a TLS reverse proxy on a loopback port, configured from the recipes in
 * the project's own documentation, so that a test using it also tests the published text. The base
 * constructor prepares the directory and a short-lived certificate; the derived one cuts its
 * recipe out of the Markdown, swaps in test ports and certificate paths, writes the result and
 * calls `start`. `start` needs the finished configuration on disk and returns once the port
 * accepts connections. Each derived destructor asks its server to stop and waits up to five
 * seconds.
 */
#include "tests/proxy/proxy_support.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quor::test {

namespace {

// The search resumes after the inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" turns "aba" into "aabaa". `from` must not be empty, since an empty
// string matches everywhere and the loop would not end.
void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

// A file that cannot be opened gives an empty string and no error.
std::string read_text(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

std::string recipe_doc() { return read_text(QUOR_SOURCE_DIR "/docs/reverse-proxy.md"); }

}  // namespace

// Returns the `nth` block, counted from 0, of the given language under `heading`, or an empty
// string when there is none. The heading must match a whole line.
std::string fenced_block(const std::string& markdown, const std::string& heading, const std::string& language,
                         int nth) {
  const auto at = markdown.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  // Starting one past the match keeps the heading from ending its own section. Deeper headings
  // such as `###` do not end it either. In the last section this is `npos`, which no position
  // exceeds, so the search runs to the end of the text.
  const auto section_end = markdown.find("\n## ", at + 1);
  const std::string fence = "```" + language + "\n";
  std::size_t start = at;
  for (int i = 0; i <= nth; ++i) {
    start = markdown.find(fence, start);
    if (start == std::string::npos || start > section_end) return "";
    if (i < nth) start += fence.size();
  }
  const auto end = markdown.find("\n```", start + fence.size());
  if (end == std::string::npos) return "";
  // `end` is the newline before the closing fence, and the added one keeps it. For
  // "```nginx\na;\n```" the fence takes 9 characters and `end` is 11, so 12 - 0 - 9 = 3 characters
  // are returned: "a;\n".
  return markdown.substr(start + fence.size(), end + 1 - start - fence.size());
}

ReverseProxy::ReverseProxy(const std::string& dir, int port, Recipe recipe)
    : dir_(dir), cert_(dir + "/cert.pem"), key_(dir + "/key.pem"), port_(port), recipe_(recipe) {
  std::filesystem::create_directories(dir + "/temp");
  // The address is also given as a subject alternative name, because clients check an IP address
  // against that. `-nodes` leaves the key unencrypted, so the server can start without a
  // passphrase.
  const std::string make_cert =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key_ + "' -out '" + cert_ + "' >'" + dir + "/openssl.log' 2>&1";
  if (std::system(make_cert.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");
}

ReverseProxy::~ReverseProxy() = default;

void ReverseProxy::start(QuorRun run, const std::string& log) {
  process_ = std::make_unique<QuorProcess>(std::move(run));
  if (!eventually([&] { return port_accepts(port_); }, std::chrono::seconds(10))) {
    // The message carries the process output, the log and the configuration, since the temporary
    // files may be gone by the time someone reads it.
    throw std::runtime_error("the proxy did not start: " + process_->err() + process_->out() + read_text(log) + "\n" +
                             config_);
  }
}

std::string ReverseProxy::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

NginxProxy::NginxProxy(const std::string& dir, int port, int web_port, Recipe recipe)
    : ReverseProxy(dir, port, recipe) {
  std::string server = fenced_block(
      recipe_doc(), recipe == Recipe::SubPath ? "## nginx: under a sub-path" : "## nginx: the whole host", "nginx");
  if (server.empty()) throw std::runtime_error("no nginx recipe in docs/reverse-proxy.md");
  replace_all(server, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(port) + " ssl;");
  replace_all(server, "127.0.0.1:8154", "127.0.0.1:" + std::to_string(web_port));
  // Both names are tried whichever recipe was chosen; a path that does not occur leaves the text
  // as it is.
  for (const char* name : {"example.org", "media.example.org"}) {
    replace_all(server, std::string("/etc/ssl/certs/") + name + ".pem", cert_);
    replace_all(server, std::string("/etc/ssl/private/") + name + ".key", key_);
  }

  const std::string t = dir + "/temp/";
  // With `daemon off` nginx stays the process that was started, so signals reach it. The recipe is
  // only a `server` block and needs the `events` and `http` parts around it. The temporary paths
  // move into `dir` because the built-in ones may not be writable for an ordinary user.
  config_ = "daemon off;\nmaster_process off;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
            "/error.log;\n"
            "events { worker_connections 512; }\n"
            "http {\n  access_log off;\n  client_body_temp_path " +
            t + "body;\n  proxy_temp_path " + t +
            "proxy;\n"
            "  fastcgi_temp_path " +
            t + "fastcgi;\n  uwsgi_temp_path " + t + "uwsgi;\n  scgi_temp_path " + t + "scgi;\n" + server + "}\n";
  const std::string conf = dir + "/nginx.conf";
  std::ofstream(conf) << config_;
  start(QuorRun{.args = {"-p", dir, "-e", dir + "/error.log", "-c", conf}, .program = "/usr/sbin/nginx"},
        dir + "/error.log");
}

NginxProxy::~NginxProxy() {
  if (process_) {
    // SIGQUIT is nginx's graceful stop, which lets open requests finish.
    process_->signal(SIGQUIT);
    process_->wait_exit(std::chrono::seconds(5));
  }
}

CaddyProxy::CaddyProxy(const std::string& dir, int port, int web_port, Recipe recipe)
    : ReverseProxy(dir, port, recipe) {
  // Both Caddy recipes stand under one heading, the sub-path first and the whole host second, so
  // they are told apart by position.
  std::string site = fenced_block(recipe_doc(), "## Caddy", "caddyfile", recipe == Recipe::SubPath ? 0 : 1);
  if (site.empty()) throw std::runtime_error("no Caddy recipe in docs/reverse-proxy.md");
  // The site's name becomes this address, with the test's certificate.
  const auto brace = site.find(" {\n");
  if (brace == std::string::npos) throw std::runtime_error("no site block in the Caddy recipe:\n" + site);
  // Everything up to and including " {\n" is replaced. For "example.org {\n" `brace` is 11, so 14
  // characters go. Naming the certificate files keeps Caddy from obtaining a certificate itself.
  site.replace(0, brace + 3, "https://127.0.0.1:" + std::to_string(port) + " {\n    tls " + cert_ + " " + key_ + "\n");
  replace_all(site, "127.0.0.1:8154", "127.0.0.1:" + std::to_string(web_port));
  // No admin endpoint, no port 80 for redirects, no state outside `dir`.
  config_ =
      "{\n    admin off\n    auto_https disable_redirects\n    storage file_system " + dir + "/data\n}\n\n" + site;
  const std::string conf = dir + "/Caddyfile";
  std::ofstream(conf) << config_;
  // Nothing here writes the log path passed last, so it reads as empty; Caddy logs to standard
  // error, which `start` reports anyway.
  start(QuorRun{.args = {"run", "--config", conf, "--adapter", "caddyfile"},
                .env = {"HOME=" + dir, "XDG_DATA_HOME=" + dir + "/data", "XDG_CONFIG_HOME=" + dir + "/config"},
                .program = "/usr/bin/caddy"},
        dir + "/none");
}

CaddyProxy::~CaddyProxy() {
  if (process_) {
    process_->signal(SIGTERM);
    process_->wait_exit(std::chrono::seconds(5));
  }
}

}  // namespace quor::test
