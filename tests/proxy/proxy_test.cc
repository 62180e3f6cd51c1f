// The web behind Debian's nginx at /media/, with TLS, as docs/reverse-proxy.md sets it up:
// pages, assets, the sign-in redirect and its next all keep /media/, the sign-in cookie is
// Secure, and /metrics stays the site's own page. The Caddy recipes pass `caddy adapt`.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/launcher/quor_process.h"
#include "tests/proxy/proxy_support.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quor::test;

struct Reply {
  int status = 0;
  std::string head;  // status line and headers
  std::string body;
};

// One request through the proxy with curl (the test's certificate is its own: -k).
Reply curl(const std::string& url, const std::vector<std::string>& extra = {}) {
  std::string command = "curl -sk --max-time 30 -D - ";
  for (const auto& a : extra) command += "'" + a + "' ";
  command += "'" + url + "'";
  Reply r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  std::string all;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, p)) > 0) all.append(block, n);
  ::pclose(p);
  const auto split = all.find("\r\n\r\n");
  if (split == std::string::npos) return r;
  r.head = all.substr(0, split + 2);
  r.body = all.substr(split + 4);
  if (r.head.size() > 12) r.status = std::atoi(r.head.c_str() + r.head.find(' ') + 1);
  return r;
}

std::string header(const Reply& r, const std::string& name) {
  std::string lower_head = r.head;
  for (auto& c : lower_head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string key = "\r\n" + name + ": ";
  for (auto& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto at = lower_head.find(key);
  if (at == std::string::npos) return "";
  const auto start = at + key.size();
  return r.head.substr(start, r.head.find("\r\n", start) - start);
}

// Every local address in href, src and action attributes of `html`.
std::vector<std::string> local_links(const std::string& html) {
  std::vector<std::string> links;
  const std::regex attr(R"re((?:href|src|action)=['"](/[^'"]*)['"])re");
  for (std::sregex_iterator it(html.begin(), html.end(), attr), end; it != end; ++it) links.push_back((*it)[1]);
  return links;
}

class Proxy : public ::testing::Test {
 protected:
  void SetUp() override {
    const int api = free_port();
    while (web_ == api) web_ = free_port();
    int demo = free_port();
    while (demo == api || demo == web_) demo = free_port();
    int proxy = free_port();
    while (proxy == api || proxy == web_ || proxy == demo) proxy = free_port();
    site_ = std::make_unique<QuorProcess>(
        QuorRun{.args = {"-P", "pw", "--demo", "--api-port", std::to_string(api), "-p", std::to_string(web_),
                         "--demo-port", std::to_string(demo)},
                .env = {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache",
                        "QUOR_TRUSTED_PROXIES=127.0.0.1"}});
    ASSERT_TRUE(site_->wait_for_output("[quor] Press Ctrl+C to stop.")) << site_->err();
    ASSERT_TRUE(
        eventually([&] { return http_request(web_, "GET", "/healthz").status == 200; }, std::chrono::seconds(20)));
    nginx_ = std::make_unique<NginxProxy>(dir_ / "nginx", proxy, web_);
  }
  std::string url(const std::string& path) const { return nginx_->origin() + path; }

  TempDir dir_{"proxy"};
  int web_ = free_port();
  std::unique_ptr<QuorProcess> site_;
  std::unique_ptr<NginxProxy> nginx_;
};

TEST_F(Proxy, EverythingKeepsTheSubPathAndTheCookieIsSecure) {
  // Signed out: to the sign-in page under /media/, with next.
  const auto home = curl(url("/media/title?id=tt0000001"));
  EXPECT_EQ(home.status, 302) << home.head;
  EXPECT_EQ(header(home, "Location"), "/media/login?next=%2Ftitle%3Fid%3Dtt0000001") << home.head;

  const auto login = curl(url("/media/login?next=%2Ftitle%3Fid%3Dtt0000001"));
  ASSERT_EQ(login.status, 200) << login.head;
  const auto login_links = local_links(login.body);
  ASSERT_FALSE(login_links.empty()) << login.body;
  for (const auto& link : login_links) EXPECT_TRUE(link.starts_with("/media/")) << link;

  // Signing in: the cookie is Secure, and next leads back under /media/.
  const auto signed_in = curl(url("/media/login"), {"-H", "Origin: " + nginx_->origin(), "--data-urlencode",
                                                    "password=pw", "--data-urlencode", "next=/title?id=tt0000001"});
  EXPECT_TRUE(signed_in.status == 302 || signed_in.status == 303) << signed_in.head;
  EXPECT_EQ(header(signed_in, "Location"), "/media/title?id=tt0000001") << signed_in.head;
  const std::string cookie = header(signed_in, "Set-Cookie");
  EXPECT_TRUE(cookie.starts_with("quor_pw=")) << cookie;
  EXPECT_NE(cookie.find("; Secure"), std::string::npos) << cookie;
  const std::string credential = cookie.substr(0, cookie.find(';'));

  // A signed-in page and its assets, all under /media/.
  const auto page = curl(url("/media/"), {"-H", "Cookie: " + credential});
  ASSERT_EQ(page.status, 200) << page.head;
  int assets = 0;
  for (const auto& link : local_links(page.body)) {
    EXPECT_TRUE(link.starts_with("/media/")) << link;
    if (link.starts_with("/media/assets/") && assets++ < 3) {
      EXPECT_EQ(curl(url(link), {"-H", "Cookie: " + credential}).status, 200) << link;
    }
  }

  // /metrics is for monitors on the machine, never for the proxy's visitors.
  const auto metrics = curl(url("/media/metrics"), {"-H", "Cookie: " + credential});
  EXPECT_EQ(metrics.body.find("dravel_server_requests_total"), std::string::npos) << metrics.body.substr(0, 200);
  EXPECT_NE(http_request(web_, "GET", "/metrics").body.find("dravel_server_requests_total"), std::string::npos);
}

TEST(Caddy, TheRecipesAdapt) {
  std::stringstream doc;
  doc << std::ifstream(QUOR_SOURCE_DIR "/docs/reverse-proxy.md").rdbuf();
  TempDir dir("caddy");
  int tried = 0;
  for (const auto& heading : {"## Caddy"}) {
    // Every caddyfile block of the section.
    std::string text = doc.str().substr(doc.str().find(std::string("\n") + heading + "\n"));
    for (std::size_t at = 0; (at = text.find("```caddyfile\n", at)) != std::string::npos; ++at) {
      const auto start = at + 13;
      const std::string block = text.substr(start, text.find("\n```", start) + 1 - start);
      const std::string file = dir / ("Caddyfile" + std::to_string(++tried));
      std::ofstream(file) << block;
      const std::string command = "caddy adapt --config '" + file + "' --adapter caddyfile >'" + file + ".out' 2>&1";
      EXPECT_EQ(std::system(command.c_str()), 0) << block;
    }
  }
  EXPECT_EQ(tried, 2);
}

}  // namespace
