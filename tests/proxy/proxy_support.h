// The recipes of docs/reverse-proxy.md, run for real: a certificate made with openssl for
// 127.0.0.1, a recipe's block with the test's ports and files put in, and Debian's nginx or
// Caddy serving it on loopback in the foreground until the object goes away.
#pragma once

#include <memory>
#include <string>

#include "tests/launcher/quor_process.h"

namespace quor::test {

// The first fenced block of `language` after the heading `heading` in `markdown`; "" when
// there is none. `nth` picks a later block of the same section (0 is the first).
std::string fenced_block(const std::string& markdown, const std::string& heading, const std::string& language,
                         int nth = 0);

// Which recipe of the document.
enum class Recipe { SubPath, WholeHost };

class ReverseProxy {
 public:
  virtual ~ReverseProxy();
  ReverseProxy(const ReverseProxy&) = delete;
  ReverseProxy& operator=(const ReverseProxy&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string origin() const;
  // Where the site is under the origin: "/media" or "".
  std::string prefix() const { return recipe_ == Recipe::SubPath ? "/media" : ""; }
  const std::string& config() const { return config_; }

 protected:
  ReverseProxy(const std::string& dir, int port, Recipe recipe);
  // Starts `run` and waits for the port; throws std::runtime_error with `log` when it fails.
  void start(QuorRun run, const std::string& log);

  std::string dir_, cert_, key_;
  int port_;
  Recipe recipe_;
  std::string config_;
  std::unique_ptr<QuorProcess> process_;
};

class NginxProxy : public ReverseProxy {
 public:
  // nginx on 127.0.0.1:`port` in front of the web on `web_port`, its files in `dir`. Throws
  // std::runtime_error when it does not come up.
  NginxProxy(const std::string& dir, int port, int web_port, Recipe recipe = Recipe::SubPath);
  ~NginxProxy() override;
};

class CaddyProxy : public ReverseProxy {
 public:
  // Caddy the same way, with the test's certificate instead of one of its own getting.
  CaddyProxy(const std::string& dir, int port, int web_port, Recipe recipe);
  ~CaddyProxy() override;
};

}  // namespace quor::test
