// The whole signed-in site over the chaos catalogue: dravel-quor --demo --chaos <seed> with
// the real launcher, route servers, routes and demo. Every link reachable from home, two
// levels deep, is opened; each page (and the API model behind it) must hold its ground:
// no 5xx at all (a call of the demo that fails once is asked again, or a kept reply stands
// in), no 200 with "ok":false, no picture without an address, one h1, the whole page up to
// </html>; and the cache keeps no reply of a failed call. The test prints what it crawled
// and every violation.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "tests/launcher/quor_process.h"
#include "tests/support/html_probe.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

const std::string kReady = "[quor] Press Ctrl+C to stop.\n\n";
const std::vector<std::pair<std::string, std::string>> kSignedIn = {{"X-Quor-Password", "pw"}};
constexpr int kDepth = 2;
constexpr int kWorkers = 4;
// API routes whose address matches the web page's: the model behind the page is asked too.
const std::set<std::string, std::less<>> kModelRoutes = {"/title", "/person", "/search", "/account", "/continue"};

// The path of a target, without query or fragment.
std::string path_of(const std::string& target) { return target.substr(0, target.find_first_of("?#")); }

// Links of the site worth opening: same-origin pages, nothing that signs out or is a file.
bool crawlable(const std::string& href) {
  if (href.empty() || href[0] != '/' || href.starts_with("//")) return false;
  const std::string path = path_of(href);
  if (path == "/logout" || path.starts_with("/static/") || path.starts_with("/assets/")) return false;
  const auto dot = path.rfind('.');
  return dot == std::string::npos || path.find('/', dot) != std::string::npos;
}

struct Page {
  std::string target;
  int depth = 0;
};

class ChaosCrawl : public ::testing::TestWithParam<int> {
 protected:
  ChaosCrawl() {
    while (web_ == api_) web_ = free_port();
    while (demo_ == api_ || demo_ == web_) demo_ = free_port();
  }

  void violation(const std::string& text) {
    std::lock_guard lock(mu_);
    violations_.push_back(text);
  }

  // Opens one page, checks it, and returns the links it holds.
  std::vector<std::string> visit(const Page& page) {
    const HttpResult r = http_request(web_, "GET", page.target, kSignedIn);
    const std::string where = page.target.substr(0, 160);
    if (r.status >= 500 || r.status == 0) {
      std::lock_guard lock(mu_);
      failed_.push_back(page.target);
      return {};
    }
    if (r.header("Content-Type").starts_with("application/json") && r.status == 200 &&
        r.body.find("\"ok\":false") != std::string::npos)
      violation("200 with \"ok\":false: " + where);
    if (!r.header("Content-Type").starts_with("text/html")) return {};
    std::string_view body = r.body;
    while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.remove_suffix(1);
    if (!body.ends_with("</html>")) violation("does not end with </html>: " + where);
    const HtmlProbe html(r.body);
    if (const int empty = html.count("//img[not(@src) or normalize-space(@src)='']"))
      violation(std::to_string(empty) + " <img> without an address: " + where);
    if (const int h1 = html.count("//h1"); h1 != 1) violation(std::to_string(h1) + " h1: " + where);
    if (const std::string path = path_of(page.target); kModelRoutes.contains(path)) {
      const HttpResult model = http_request(api_, "GET", page.target, kSignedIn);
      if (model.status >= 500) violation("API " + std::to_string(model.status) + ": " + where);
      if (model.status == 200 && model.body.find("\"ok\":false") != std::string::npos)
        violation("API 200 with \"ok\":false: " + where);
    }
    std::vector<std::string> links;
    for (std::string href : html.attrs("//a[@href]", "href")) {
      href = href.substr(0, href.find('#'));
      if (crawlable(href)) links.push_back(href);
    }
    return links;
  }

  // Breadth first from home, `kWorkers` pages at a time; returns the number of pages opened.
  std::size_t crawl() {
    std::set<std::string> seen = {"/"};
    std::vector<Page> level = {{"/", 0}};
    std::size_t opened = 0;
    while (!level.empty()) {
      std::vector<std::vector<std::string>> found(level.size());
      std::atomic<std::size_t> next{0};
      std::vector<std::thread> workers;
      for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&] {
          for (std::size_t i; (i = next++) < level.size();) found[i] = visit(level[i]);
        });
      for (auto& t : workers) t.join();
      opened += level.size();
      std::vector<Page> deeper;
      for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i].depth >= kDepth) continue;
        for (const auto& link : found[i])
          if (seen.insert(link).second) deeper.push_back({link, level[i].depth + 1});
      }
      level = std::move(deeper);
    }
    return opened;
  }

  // Cached upstream replies that hold the demo's failure answer.
  std::vector<std::string> cached_failures() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(dir_ / "cache", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (ec || !it->is_regular_file()) continue;
      std::ifstream in(it->path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (text.find("the service failed this call") != std::string::npos) found.push_back(it->path().string());
    }
    return found;
  }

  TempDir dir_{"chaos-crawl"};
  int api_ = free_port(), web_ = free_port(), demo_ = free_port();
  std::mutex mu_;
  std::vector<std::string> violations_, failed_;
};

TEST_P(ChaosCrawl, EveryPageHoldsItsGround) {
  const std::string seed = std::to_string(GetParam());
  QuorProcess q({.args = {"-P", "pw", "--api-port", std::to_string(api_), "-p", std::to_string(web_), "--demo",
                          "--demo-port", std::to_string(demo_), "--chaos", seed},
                 // The crawl opens hundreds of players; the seek previews each first play starts behind
                 // its answer would only add minutes of ffmpeg to it (their own tests are in tests/watch).
                 .env = {"no_proxy", "NO_PROXY", "QUOR_DATA_DIR=" + dir_ / "data", "QUOR_CACHE_DIR=" + dir_ / "cache",
                         "QUOR_THUMBNAILS=0"}});
  ASSERT_TRUE(q.wait_for_output(kReady)) << q.out() << q.err();
  // Every daemon answers before the crawl begins.
  ASSERT_TRUE(q.wait_for_output("dravel-demo: listening on")) << q.out();
  ASSERT_TRUE(eventually([&] { return port_accepts(api_) && port_accepts(web_); })) << q.out();

  const std::size_t pages = crawl();
  const HttpResult log = http_request(demo_, "GET", "/_demo/log");
  const bool demo_failed_a_call = log.body.find("\"forced\":true") != std::string::npos;
  // A transient failure of the catalogue is never a viewer's error page.
  for (const std::string& target : failed_) violation("5xx: " + target.substr(0, 160));
  for (const std::string& file : cached_failures()) violation("a failed call's reply is kept: " + file);

  std::printf("chaos seed %s: %zu pages crawled, the demo %s calls, %zu answered 5xx, %zu violations\n", seed.c_str(),
              pages, demo_failed_a_call ? "failed" : "failed no", failed_.size(), violations_.size());
  for (const std::string& v : violations_) std::printf("  %s\n", v.c_str());
  EXPECT_GT(pages, 50u);
  EXPECT_TRUE(violations_.empty());
}

// A crawl takes minutes under the sanitizers: that build crawls one seed, the plain build three.
#ifdef QUOR_SANITIZED_BUILD
INSTANTIATE_TEST_SUITE_P(Seeds, ChaosCrawl, ::testing::Values(1));
#else
INSTANTIATE_TEST_SUITE_P(Seeds, ChaosCrawl, ::testing::Values(1, 2, 3));
#endif

}  // namespace
}  // namespace quor::test
