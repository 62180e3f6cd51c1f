#include "tests/proxy/proxy_support.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quor::test {

namespace {

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
}

std::string read_text(const std::string& path) {
  std::stringstream s;
  s << std::ifstream(path).rdbuf();
  return s.str();
}

}  // namespace

std::string fenced_block(const std::string& markdown, const std::string& heading, const std::string& language) {
  const auto at = markdown.find("\n" + heading + "\n");
  if (at == std::string::npos) return "";
  const std::string fence = "```" + language + "\n";
  const auto start = markdown.find(fence, at);
  if (start == std::string::npos) return "";
  const auto end = markdown.find("\n```", start + fence.size());
  if (end == std::string::npos) return "";
  return markdown.substr(start + fence.size(), end + 1 - start - fence.size());
}

NginxProxy::NginxProxy(const std::string& dir, int port, int web_port) : port_(port) {
  std::filesystem::create_directories(dir + "/temp");
  const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
  const std::string make_cert =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 "
      "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + cert + "' >'" + dir + "/openssl.log' 2>&1";
  if (std::system(make_cert.c_str()) != 0) throw std::runtime_error("openssl could not make a certificate");

  std::string server =
      fenced_block(read_text(QUOR_SOURCE_DIR "/docs/reverse-proxy.md"), "## nginx: under a sub-path", "nginx");
  if (server.empty()) throw std::runtime_error("no nginx recipe in docs/reverse-proxy.md");
  replace_all(server, "listen 443 ssl;", "listen 127.0.0.1:" + std::to_string(port) + " ssl;");
  replace_all(server, "127.0.0.1:8154", "127.0.0.1:" + std::to_string(web_port));
  replace_all(server, "/etc/ssl/certs/example.org.pem", cert);
  replace_all(server, "/etc/ssl/private/example.org.key", key);

  const std::string t = dir + "/temp/";
  config_ = "daemon off;\nmaster_process off;\npid " + dir + "/nginx.pid;\nerror_log " + dir +
            "/error.log;\n"
            "events { worker_connections 128; }\n"
            "http {\n  access_log off;\n  client_body_temp_path " +
            t + "body;\n  proxy_temp_path " + t +
            "proxy;\n"
            "  fastcgi_temp_path " +
            t + "fastcgi;\n  uwsgi_temp_path " + t + "uwsgi;\n  scgi_temp_path " + t + "scgi;\n" + server + "}\n";
  const std::string conf = dir + "/nginx.conf";
  std::ofstream(conf) << config_;
  nginx_ = std::make_unique<QuorProcess>(
      QuorRun{.args = {"-p", dir, "-e", dir + "/error.log", "-c", conf}, .program = "/usr/sbin/nginx"});
  if (!eventually([&] { return port_accepts(port); }, std::chrono::seconds(10))) {
    throw std::runtime_error("nginx did not start: " + nginx_->err() + read_text(dir + "/error.log"));
  }
}

NginxProxy::~NginxProxy() {
  if (nginx_) {
    nginx_->signal(SIGQUIT);
    nginx_->wait_exit(std::chrono::seconds(5));
  }
}

std::string NginxProxy::origin() const { return "https://127.0.0.1:" + std::to_string(port_); }

}  // namespace quor::test
