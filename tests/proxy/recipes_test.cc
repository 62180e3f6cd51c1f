// Every recipe of docs/reverse-proxy.md (nginx and Caddy, under a sub-path and for the whole
// host) in front of one site that trusts the proxy on 127.0.0.1, each on a port other than
// 443. Visitors reach the proxies from addresses of their own (127.0.0.x): a stranger's
// wrong passwords are throttled for his address alone, and the owner still signs in.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <memory>

#include "common/sign_in_throttle.h"
#include "tests/launcher/quor_process.h"
#include "tests/proxy/proxy_support.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/throttle_seed.h"

namespace {

using namespace quor::test;

struct Reply {
  int status = 0;
  std::string head;
};

// A sign-in form posted through the proxy by a browser at `from`, with a claim of its own
// about who it is.
Reply sign_in(const ReverseProxy& proxy, const std::string& from, const std::string& password) {
  const std::string command = "curl -sk --max-time 30 -o /dev/null -D - --interface " + from +
                              " -H 'Origin: " + proxy.origin() + "' -H 'X-Forwarded-For: 203.0.113.9'" +
                              " --data-urlencode 'password=" + password + "' --data-urlencode 'next=/' '" +
                              proxy.origin() + proxy.prefix() + "/login'";
  Reply r;
  std::FILE* p = ::popen(command.c_str(), "r");
  if (!p) return r;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, p)) > 0) r.head.append(block, n);
  ::pclose(p);
  if (r.head.size() > 12) r.status = std::atoi(r.head.c_str() + r.head.find(' ') + 1);
  return r;
}

struct ProxyCase {
  const char* name;
  bool caddy;
  Recipe recipe;
};

void PrintTo(const ProxyCase& c, std::ostream* os) { *os << c.name; }

class Recipes : public ::testing::TestWithParam<ProxyCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<TempDir>("recipes");
    const int api = free_port();
    web_ = free_port();
    while (web_ == api) web_ = free_port();
    int demo = free_port();
    while (demo == api || demo == web_) demo = free_port();
    site_ = std::make_unique<QuorProcess>(QuorRun{
        .args = {"-P", "pw", "--demo", "--api-port", std::to_string(api), "-p", std::to_string(web_), "--demo-port",
                 std::to_string(demo)},
        .env = {"QUOR_DATA_DIR=" + data_dir(), "QUOR_CACHE_DIR=" + *dir_ / "cache", "QUOR_TRUSTED_PROXIES=127.0.0.1"}});
    ASSERT_TRUE(site_->wait_for_output("[quor] Press Ctrl+C to stop.")) << site_->err();
    ASSERT_TRUE(
        eventually([] { return http_request(web_, "GET", "/healthz").status == 200; }, std::chrono::seconds(20)));
  }
  static void TearDownTestSuite() {
    if (site_) {
      site_->signal(SIGTERM);
      site_->wait_exit();
    }
    site_.reset();
    dir_.reset();
  }
  static std::string data_dir() { return *dir_ / "data"; }

  static inline std::unique_ptr<TempDir> dir_;
  static inline std::unique_ptr<QuorProcess> site_;
  static inline int web_ = 0;
};

TEST_P(Recipes, AStrangerIsThrottledAndTheOwnerStillSignsIn) {
  const auto& c = GetParam();
  int port = free_port();
  while (port == web_) port = free_port();
  const std::string dir = *dir_ / c.name;
  std::unique_ptr<ReverseProxy> proxy;
  if (c.caddy)
    proxy = std::make_unique<CaddyProxy>(dir, port, web_, c.recipe);
  else
    proxy = std::make_unique<NginxProxy>(dir, port, web_, c.recipe);

  // Each recipe has visitors of its own, so the counts of one never meet another's.
  const int index = (c.caddy ? 2 : 0) + (c.recipe == Recipe::WholeHost ? 1 : 0);
  const std::string stranger = "127.0.0." + std::to_string(10 + 2 * index);
  const std::string owner = "127.0.0." + std::to_string(11 + 2 * index);

  for (int i = 0; i < QUOR_THROTTLE_FREE; ++i) {
    const auto wrong = sign_in(*proxy, stranger, "guess");
    EXPECT_EQ(wrong.status, 401) << "try " << i << "\n" << wrong.head << proxy->config();
  }
  // The first wait is a second; more failures of the stranger's own address make it long
  // enough for any machine's pace.
  add_failed_guesses(data_dir(), stranger, 5);
  const auto held = sign_in(*proxy, stranger, "guess");
  EXPECT_EQ(held.status, 429) << held.head;
  EXPECT_EQ(sign_in(*proxy, stranger, "pw").status, 429) << "the stranger's address waits, whatever it sends";

  const auto signed_in = sign_in(*proxy, owner, "pw");
  EXPECT_TRUE(signed_in.status == 302 || signed_in.status == 303) << signed_in.head;
  EXPECT_NE(signed_in.head.find("quor_pw="), std::string::npos) << signed_in.head;
  EXPECT_NE(signed_in.head.find("Secure"), std::string::npos) << signed_in.head;
}

INSTANTIATE_TEST_SUITE_P(EachRecipe, Recipes,
                         ::testing::Values(ProxyCase{"nginx_sub_path", false, Recipe::SubPath},
                                           ProxyCase{"nginx_whole_host", false, Recipe::WholeHost},
                                           ProxyCase{"caddy_sub_path", true, Recipe::SubPath},
                                           ProxyCase{"caddy_whole_host", true, Recipe::WholeHost}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
