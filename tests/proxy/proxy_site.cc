// quor_proxy_site: the demo site behind nginx at /media/ with a certificate of its own, for
// the browser test. Prints "ready <origin>" once both answer and runs until its standard
// input closes.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "tests/launcher/quor_process.h"
#include "tests/proxy/proxy_support.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

int main() {
  using namespace quor::test;
  try {
    // Declared first and so destroyed last: the site and nginx are gone before their directory is.
    TempDir dir("proxy-site");
    const int api = free_port();
    int web = free_port();
    while (web == api) web = free_port();
    int demo = free_port();
    while (demo == api || demo == web) demo = free_port();
    int proxy = free_port();
    while (proxy == api || proxy == web || proxy == demo) proxy = free_port();
    // nginx reaches the site from the loopback address, which is therefore named as a trusted
    // proxy.
    QuorProcess site(QuorRun{
        .args = {"-P", "open sesame", "--demo", "--api-port", std::to_string(api), "-p", std::to_string(web),
                 "--demo-port", std::to_string(demo)},
        .env = {"QUOR_DATA_DIR=" + dir / "data", "QUOR_CACHE_DIR=" + dir / "cache", "QUOR_TRUSTED_PROXIES=127.0.0.1"}});
    if (!site.wait_for_output("[quor] Press Ctrl+C to stop.") ||
        !eventually([&] { return http_request(web, "GET", "/healthz").status == 200; }, std::chrono::seconds(20))) {
      std::cerr << "quor_proxy_site: the site did not start\n" << site.err();
      return 1;
    }
    // The constructor returns once the proxy's port accepts connections and throws otherwise,
    // which ends in the handler below with exit code 1.
    NginxProxy nginx(dir / "nginx", proxy, web);
    // `std::endl` flushes; into a pipe the line would otherwise sit in the buffer while the reader
    // waited for it. The second address is the demo's own, without the proxy.
    std::cout << "ready " << nginx.origin() << " http://127.0.0.1:" << demo << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    // The site stops first; nginx is stopped by its destructor on return.
    site.signal(SIGTERM);
    site.wait_exit();
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "quor_proxy_site: " << e.what() << "\n";
    return 1;
  }
}
