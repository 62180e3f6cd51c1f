// The nginx recipe of docs/reverse-proxy.md, run for real: a certificate made with openssl
// for 127.0.0.1, the sub-path block of the document with the test's ports and files put in,
// and Debian's nginx serving it on loopback in the foreground until the object goes away.
#pragma once

#include <memory>
#include <string>

#include "tests/launcher/quor_process.h"

namespace quor::test {

// The first fenced block of `language` after the heading `heading` in `markdown`; "" when
// there is none.
std::string fenced_block(const std::string& markdown, const std::string& heading, const std::string& language);

class NginxProxy {
 public:
  // nginx on 127.0.0.1:`port` in front of the web on `web_port`, under /media/, its files in
  // `dir`. Throws std::runtime_error when it does not come up.
  NginxProxy(const std::string& dir, int port, int web_port);
  ~NginxProxy();
  NginxProxy(const NginxProxy&) = delete;
  NginxProxy& operator=(const NginxProxy&) = delete;

  int port() const { return port_; }
  // "https://127.0.0.1:<port>"
  std::string origin() const;
  std::string config() const { return config_; }

 private:
  int port_;
  std::string config_;
  std::unique_ptr<QuorProcess> nginx_;
};

}  // namespace quor::test
