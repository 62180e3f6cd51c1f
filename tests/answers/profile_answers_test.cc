// Every answer is for the one who asked: a property of the cache, not a list of fixes. Every
// API route is asked over dravel-demo for two profiles (the main one and the Kids profile,
// whose home page lists family titles only), once on an empty cache and once on a cache
// that the other profile has just warmed; the answers must be the same. Whatever a kept
// file depends on must be in its name, or the second pass tells. Built twice: over the
// demo's plain catalogue and (QUOR_ANSWERS_CHAOS) over its chaos catalogue, whose calls
// now and then fail once.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/text_codec.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace json = quor::json;

namespace {

constexpr const char* PASSWORD = "profile answers";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};
constexpr int MAIN = 0;
constexpr int KIDS = 1;  // the demo's Kids profile

std::string str(const json::Value& obj, const char* key) {
  const json::Value* v = json::get(obj, key);
  return v && v->IsString() ? std::string(json::as_view(*v)) : std::string();
}

// Members that say how an answer was made rather than what it is: when the data was
// fetched, whether it came from a kept file, how long it took, and the playback session a
// watch answer opens (a new one each time).
const std::set<std::string, std::less<>> kHowMade = {"generated", "generatedEpoch", "cached", "from_cache",
                                                     "ms",        "stream_url",     "job_id", "time"};

void drop_how_made(json::Value& v) {
  if (v.IsObject()) {
    for (auto it = v.MemberBegin(); it != v.MemberEnd();) {
      if (kHowMade.contains(json::as_view(it->name)))
        it = v.EraseMember(it);
      else
        drop_how_made((it++)->value);
    }
  } else if (v.IsArray()) {
    for (json::Value& item : v.GetArray()) drop_how_made(item);
  }
}

// The status and the body, JSON without the members of kHowMade.
std::string answer_text(const quor::test::HttpResult& r) {
  std::string body = r.body;
  if (auto doc = json::Doc::parse(r.body)) {
    json::Value& root = const_cast<json::Value&>(doc->root());
    drop_how_made(root);
    body = json::write(root).value_or(r.body);
  }
  return std::to_string(r.status) + " " + body;
}

// Title ids of a home page reply, in order, distinct.
std::vector<std::string> title_ids(const std::string& text) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  const std::regex id("tt[0-9]{7,8}");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), id); it != std::sregex_iterator(); ++it)
    if (seen.insert(it->str()).second) out.push_back(it->str());
  return out;
}

class ProfileAnswers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<quor::test::TempDir>("quor-profile-answers");
    std::vector<std::string> args = {"--seed", "1", "--quiet"};
#ifdef QUOR_ANSWERS_CHAOS
    args.insert(args.end(), {"--chaos", "1"});
#endif
    demo_ = std::make_unique<quor::test::DemoProcess>(args);
    const auto info = json::Doc::parse(demo_->get("/_demo/info").body);
    ASSERT_TRUE(info);
    const json::Value& samples = info->root()["samples"];
    user_ = str(info->root()["account"], "userId");
    marker_host_ = str(info->root(), "markerHost");
    for (const char* name : {"movie", "series", "playableMovie", "specialsSeries"})
      titles_.push_back(str(samples, name));
    person_ = str(samples, "person");
    person_name_ = str(samples, "personName");
    // Two titles of the Kids profile's home page and two that only the main profile lists.
    const auto page = [&](int profile) {
      return demo_->get("/api/AAA/GetHomePage?userId=&profileId=" + std::to_string(profile) + "&language=en-US").body;
    };
    const std::vector<std::string> kids = title_ids(page(KIDS));
    kids_titles_ = std::set<std::string>(kids.begin(), kids.end());
    const std::set<std::string>& kids_set = kids_titles_;
    ASSERT_GE(kids.size(), 2u);
    titles_.insert(titles_.end(), kids.begin(), kids.begin() + 2);
    int main_only = 0;
    for (const std::string& id : title_ids(page(MAIN)))
      if (!kids_set.contains(id) && main_only < 2) {
        titles_.push_back(id);
        ++main_only;
      }
  }
  static void TearDownTestSuite() {
    demo_.reset();
    dir_.reset();
  }

  // An API over its own cache directory.
  static std::unique_ptr<quor::test::RouteServer> api(const std::string& cache,
                                                      const std::vector<std::string>& more = {}) {
    std::filesystem::create_directories(cache);
    std::vector<std::string> settings = {"SERVER_ROUTE_PREFIX=/",   "SERVER_QUERY_STRING=raw",
                                         "QUOR_AUTH=password",      std::string("QUOR_PASSWORD=") + PASSWORD,
                                         "no_proxy=127.0.0.1",      "SERVER_IP_WHITELIST=127.0.0.1",
                                         "QUOR_CACHE_DIR=" + cache, "QUOR_DATA_DIR=" + dir_->path() + "/data",
                                         "QUOR_USER_ID=" + user_,   "QUOR_MARKER_HOST=" + marker_host_,
                                         "QUOR_FFPROBE=0"};
    for (const char* name : {"QUOR_DPIMDB_URL", "QUOR_GETLINK_BASE", "QUOR_STREAMING_URL"})
      settings.push_back(std::string(name) + "=" + demo_->url());
    settings.push_back("QUOR_SEARCH_SERVICE_URL=" + demo_->url());
    settings.insert(settings.end(), more.begin(), more.end());
    return std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  }
  // A web front over `api`, keeping its copies in `cache`.
  static std::unique_ptr<quor::test::RouteServer> web(const quor::test::RouteServer& api, const std::string& cache,
                                                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> settings = {
        "SERVER_ROUTE_PREFIX=/",   "SERVER_QUERY_STRING=raw",
        "QUOR_AUTH=password",      std::string("QUOR_PASSWORD=") + PASSWORD,
        "no_proxy=127.0.0.1",      "QUOR_DATA_DIR=" + dir_->path() + "/data",
        "QUOR_CACHE_DIR=" + cache, "QUOR_API_URL=http://127.0.0.1:" + std::to_string(api.port())};
    settings.insert(settings.end(), more.begin(), more.end());
    return std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web", settings);
  }

  // Every API route's GET answers for `profile`, by target.
  static std::map<std::string, std::string> crawl(const quor::test::RouteServer& server, int profile) {
    const std::string p = "profile=" + std::to_string(profile);
    std::vector<std::string> targets = {"/api/ping",
                                        "/avail?" + p,
                                        "/home?cap=12&" + p,
                                        "/account?" + p,
                                        "/continue?" + p,
                                        "/watchlist?" + p,
                                        "/watchlist?fields=ids&" + p,
                                        "/progress?" + p,
                                        "/playlists?kind=movies&" + p,
                                        "/playlists?kind=series&page=2&" + p,
                                        "/playlists?kind=movies&sort=year&genre=Family&" + p,
                                        "/search?q=the&" + p,
                                        "/search?q=the&page=2&" + p,
                                        "/search?q=a&limit=8&" + p,
                                        "/search?q=1966&" + p,
                                        "/search?q=famly&" + p,
                                        "/search?q=zzqqxx&" + p,
                                        "/search?q=" + percent_encode(person_name_) + "&" + p,
                                        "/person?id=" + person_ + "&" + p};
    for (const std::string& id : titles_) {
      targets.push_back("/title?id=" + id + "&" + p);
      targets.push_back("/prewarm?id=" + id + "&check=1&" + p);
      targets.push_back("/progress?id=" + id + "&" + p);
    }
    targets.push_back("/watch?id=" + titles_[2] + "&" + p);
    std::map<std::string, std::string> out;
    for (const std::string& target : targets)
      out[target] = answer_text(quor::test::http_request(server.port(), "GET", target, SIGNED_IN));
    return out;
  }

  // The answers of `profile` on an empty cache and on one the other profile warmed.
  static void expect_same_answers(int profile) {
    const int other = profile == MAIN ? KIDS : MAIN;
    const std::string base = dir_->path() + "/" + std::to_string(profile);
    const auto cold = crawl(*api(base + "-cold"), profile);
    const auto warm_server = api(base + "-warm");
    crawl(*warm_server, other);
    const auto warm = crawl(*warm_server, profile);
    for (const auto& [target, answer] : cold) {
      EXPECT_EQ(warm.at(target), answer) << target << " after profile " << other << " warmed the cache";
      // The Kids profile opens and plays the titles of its own home page only.
      std::string id;
      for (const std::string route : {"/title?id=", "/watch?id="})
        if (target.starts_with(route)) id = target.substr(route.size(), target.find('&') - route.size());
      const bool refused = profile == KIDS && !id.empty() && !kids_titles_.contains(id);
      EXPECT_EQ(answer.substr(0, 4), refused ? "404 " : "200 ") << target << ": " << answer.substr(0, 300);
    }
  }

  static inline std::unique_ptr<quor::test::TempDir> dir_;
  static inline std::unique_ptr<quor::test::DemoProcess> demo_;
  static inline std::string user_, marker_host_, person_, person_name_;
  static inline std::vector<std::string> titles_;
  static inline std::set<std::string> kids_titles_;
};

TEST_F(ProfileAnswers, TheMainProfileGetsTheSameAnswersWhateverTheKidsProfileKept) { expect_same_answers(MAIN); }

TEST_F(ProfileAnswers, TheKidsProfileGetsTheSameAnswersWhateverTheMainProfileKept) { expect_same_answers(KIDS); }

// Text that is not UTF-8 in the address is refused at once with a clear 400, before any
// call to the catalogue service.
TEST_F(ProfileAnswers, TextThatIsNotUtf8IsRefusedBeforeAnyUpstreamCall) {
  const auto server = api(dir_->path() + "/utf8");
  for (const std::string target : {"/search?q=%FF", "/search?q=caf%C3", "/search?q=caf%E9&limit=8", "/person?id=%FF",
                                   "/playlists?kind=movies&genre=%FF", "/title?id=tt1%FF"}) {
    demo_->request("DELETE", "/_demo/log");
    const auto r = quor::test::http_request(server->port(), "GET", target, SIGNED_IN);
    EXPECT_EQ(r.status, 400) << target << ": " << r.body;
    EXPECT_NE(r.body.find("not UTF-8"), std::string::npos) << target << ": " << r.body;
    const auto log = json::Doc::parse(demo_->get("/_demo/log").body);
    ASSERT_TRUE(log) << target;
    const json::Value* entries = json::get(log->root(), "requests");
    EXPECT_TRUE(!entries || !entries->IsArray() || entries->Empty()) << target << ": " << demo_->get("/_demo/log").body;
  }
}

// The cap of the cache directory holds for all of it: the web front's kept models and pages
// in web-models/ count and go like the API's own files.
TEST_F(ProfileAnswers, TheCacheCapCoversTheWebsKeptPagesToo) {
  constexpr long long kCap = 256 * 1024;
  const std::string cache = dir_->path() + "/capped";
  const std::vector<std::string> capped = {"QUOR_CACHE_MAX_BYTES=" + std::to_string(kCap)};
  const auto api_server = api(cache, capped);
  const auto web_server = web(*api_server, cache, capped);
  const auto total = [&] {
    long long bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache))
      if (entry.is_regular_file() && !entry.path().filename().string().starts_with("."))
        bytes += static_cast<long long>(entry.file_size());
    return bytes;
  };
  for (const char* q : {"the", "a",    "of",   "in",    "on",   "and",   "night", "day",   "man",    "love",
                        "war", "city", "dark", "light", "last", "first", "river", "house", "summer", "winter"}) {
    const auto page = quor::test::http_request(web_server->port(), "GET", std::string("/search?q=") + q, SIGNED_IN);
    ASSERT_EQ(page.status, 200) << q;
  }
  EXPECT_TRUE(std::filesystem::exists(cache + "/web-models"));
  // The next look at the size (at most every 10 seconds) is now.
  std::filesystem::last_write_time(cache + "/.trimmed",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
  ASSERT_EQ(quor::test::http_request(web_server->port(), "GET", "/search?q=last+word", SIGNED_IN).status, 200);
  // Within the cap, but for what that one page wrote after the look (its model and page);
  // twenty pages kept in full would fill ten times the cap.
  EXPECT_LE(total(), kCap + kCap / 2);
}

}  // namespace
