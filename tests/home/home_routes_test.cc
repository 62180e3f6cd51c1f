// /home and /avail through dravel-server: refused without the password, built on the first
// call, served from the stored files afterwards without asking upstream, and a stale home
// model answered at once and rebuilt behind the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "api/catalog/home.h"
#include "api/core/cache.h"
#include "common/sealed_file.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

using namespace quor::api;

namespace json = quor::json;
using quor::test::UpstreamAnswer;
using quor::test::UpstreamRequest;

namespace {

constexpr const char* PASSWORD = "open sesame";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};

// Holds upstream answers back until released; released at the latest when it goes away,
// so the upstream test server never waits on it while shutting down.
class Gate {
 public:
  ~Gate() { open(); }
  void open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

std::string model_path(const quor::test::TempDir& dir, int profile, int cap = 0) {
  return dir.path() + "/cache/home-v1-" + std::to_string(profile) + (cap ? "-cap" + std::to_string(cap) : "") + ".json";
}

class HomeRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data/identity.json") << R"({"userId":"u-1","email":"owner@example.com","name":"Owner"})";
    up.on("/api/AAA/GetHomePage", {.body = quor::test::read_fixture("homepage.json")});
    quor::test::serve_fake_basics(up);
  }

  quor::test::HttpResult get(const std::string& target, bool signed_in = true) {
    return quor::test::http_request(server.port(), "GET", target, signed_in ? SIGNED_IN : decltype(SIGNED_IN){});
  }
  std::size_t page_requests() const { return up.count("/api/AAA/GetHomePage"); }

  quor::test::TempDir dir{"quor-home-routes"};
  quor::test::UpstreamServer up;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();  // goes before `up`
  quor::test::RouteServer server{QUOR_BIN_DIR "/dravel-server",
                                 QUOR_BIN_DIR "/api",
                                 {"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + PASSWORD,
                                  "QUOR_CACHE_DIR=" + dir.path() + "/cache", "QUOR_DATA_DIR=" + dir.path() + "/data",
                                  "QUOR_DPIMDB_URL=" + up.url(), "no_proxy=127.0.0.1", "QUOR_HOME_TTL=100"}};
};

TEST_F(HomeRoutes, RefusedWithoutThePassword) {
  for (const char* target : {"/home", "/avail"}) {
    const auto reply = get(target, false);
    EXPECT_EQ(reply.status, 401) << target;
    EXPECT_EQ(
        reply.body,
        R"({"ok":false,"error":"unauthorized","message":"a valid X-Quor-Password header or quor_pw cookie is required"})");
  }
  EXPECT_TRUE(up.requests().empty());
}

TEST_F(HomeRoutes, HomeIsBuiltOnceThenServedFromTheModelFile) {
  const auto first = get("/home?cap=12");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.header("Content-Type"), "application/json; charset=utf-8");
  auto model = json::Doc::parse(first.body);
  ASSERT_TRUE(model);
  const json::Value& m = model->root();
  EXPECT_EQ(json::as_view((m.MemberEnd() - 1)->name), "continue");
  EXPECT_TRUE(m["continue"].IsArray());
  EXPECT_EQ(json::as_view(m["user"]), "owner@example.com");
  EXPECT_EQ(json::as_view(m["name"]), "Owner");
  EXPECT_EQ(m["shelves"][0]["shown"].GetInt(), 12);
  EXPECT_EQ(m["stats"]["shelves"].GetInt(), 23);
  // Every answer lists the visitor's continue shelf and watchlist in the store; the model
  // itself is built once.
  const auto model_requests = [&] { return up.requests().size() - up.count("/api/KeyValue/StartsWith"); };
  const std::size_t requests = model_requests();
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_GT(requests, 1u);  // and the basics
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 0, 12)));

  const auto second = get("/home?cap=12");  // served as stored
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(model_requests(), requests);
}

// A small cap (the specimen page asks for 12) must not shrink the shelves or the featured
// cards of the home page that asks for its own cap.
TEST_F(HomeRoutes, EachCapHasItsOwnModelWithFullShelvesAndFeaturedCards) {
  ASSERT_EQ(get("/home?cap=12").status, 200);
  const auto full = get("/home?cap=40");
  ASSERT_EQ(full.status, 200) << full.body;
  auto model = json::Doc::parse(full.body);
  ASSERT_TRUE(model);
  const json::Value& m = model->root();
  int widest = 0;
  for (const json::Value& shelf : m["shelves"].GetArray()) widest = std::max(widest, shelf["shown"].GetInt());
  EXPECT_GT(widest, 12);
  ASSERT_TRUE(m["featured"].IsArray());
  ASSERT_GT(m["featured"].Size(), 0u);
  for (const json::Value& card : m["featured"].GetArray())
    EXPECT_TRUE(card.HasMember("title")) << json::write(card).value_or("");
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 0, 12)));
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 0, 40)));
  // Asked again, the small cap still gets its own model.
  auto small = json::Doc::parse(get("/home?cap=12").body);
  ASSERT_TRUE(small);
  EXPECT_LE(small->root()["shelves"][0]["shown"].GetInt(), 12);
}

TEST_F(HomeRoutes, UnchangedModelAnswers304ToItsTag) {
  const auto first = get("/home?cap=40");
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(tag.front(), '"');
  EXPECT_EQ(first.header("Cache-Control").rfind("private, max-age=", 0), 0u) << first.header("Cache-Control");
  const std::size_t requests = up.requests().size();

  auto with_tag = SIGNED_IN;
  with_tag.emplace_back("If-None-Match", tag);
  const auto again = quor::test::http_request(server.port(), "GET", "/home?cap=40", with_tag);
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(again.header("ETag"), tag);
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_LE(up.requests().size(), requests + 2);  // the continue shelf and the watchlist only

  // Another cap or profile is another model: the tag does not match it.
  auto other = SIGNED_IN;
  other.emplace_back("If-None-Match", tag);
  EXPECT_EQ(quor::test::http_request(server.port(), "GET", "/home?cap=12", other).status, 200);
}

TEST_F(HomeRoutes, CompressedAnswerDecodesToThePlainBytes) {
  const auto plain = get("/home?cap=40");
  ASSERT_EQ(plain.status, 200);
  EXPECT_EQ(plain.header("Content-Encoding"), "");
  EXPECT_EQ(plain.header("Vary"), "Accept-Encoding");

  // The test client decodes what it receives; Content-Length is what came over the wire.
  for (const auto& [accepted, coding] : {std::pair{"gzip;q=1, br;q=0", "gzip"}, {"gzip, deflate, br, zstd", "br"}}) {
    auto browser = SIGNED_IN;
    browser.emplace_back("Accept-Encoding", accepted);
    const auto packed = quor::test::http_request(server.port(), "GET", "/home?cap=40", browser);
    ASSERT_EQ(packed.status, 200);
    EXPECT_EQ(packed.header("Content-Encoding"), coding);
    EXPECT_EQ(packed.header("Vary"), "Accept-Encoding");
    EXPECT_LT(std::stoul(packed.header("Content-Length")), plain.body.size() / 3);
    EXPECT_TRUE(packed.body == plain.body) << coding;  // (too long to print)
    EXPECT_EQ(packed.header("ETag"), "W/" + plain.header("ETag"));
  }

  // A short error answer goes out as it is.
  const auto refused = quor::test::http_request(server.port(), "GET", "/home", {{"Accept-Encoding", "gzip, br"}});
  EXPECT_EQ(refused.header("Content-Encoding"), "");
}

TEST_F(HomeRoutes, ProfileNamesTheUpstreamRequestAndTheFile) {
  ASSERT_EQ(get("/home?profile=2").status, 200);
  EXPECT_NE(up.requests().at(0).target.find("profileId=2&language=en-US"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 2)));
}

TEST_F(HomeRoutes, BuildFailureAnswers502) {
  up.on("/api/AAA/GetHomePage", {.status = 500});
  const auto reply = get("/home");
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.body, R"j({"ok":false,"error":"upstream","message":"dpimdb GetHomePage failed (status 500)"})j");
}

TEST_F(HomeRoutes, StaleModelIsAnsweredAtOnceAndRebuiltBehind) {
  const std::string path = model_path(dir, 0);
  quor::test::put_sealed(path, R"({"ok":true,"heroes":[],"shelves":[],"marker":"old"})");
  quor::test::set_age(path, 150);
  std::shared_ptr<Gate> held = gate;
  up.on_call("/api/AAA/GetHomePage", [held](const UpstreamRequest&) {
    held->wait();
    return UpstreamAnswer{.body = quor::test::read_fixture("homepage.json")};
  });

  // The answer arrives while the rebuild still waits for the home page.
  const auto reply = get("/home");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok":true,"heroes":[],"shelves":[],"marker":"old","stale":true,"continue":[]})");
  EXPECT_EQ(quor::test::unsealed(path), R"({"ok":true,"heroes":[],"shelves":[],"marker":"old"})");

  gate->open();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::optional<json::Doc> rebuilt;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto text = quor::test::unsealed(path); text && text->find("\"marker\"") == std::string::npos) {
      rebuilt = json::Doc::parse(*text);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(rebuilt) << "the model file was not rebuilt";
  EXPECT_EQ(rebuilt->root()["stats"]["shelves"].GetInt(), 23);
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_EQ(get("/home").body.find("\"marker\""), std::string::npos);  // the new model is served
}

TEST_F(HomeRoutes, AvailIsFetchedOnceThenServedFromItsFile) {
  const auto first = get("/avail");
  ASSERT_EQ(first.status, 200) << first.body;
  auto doc = json::Doc::parse(first.body);
  ASSERT_TRUE(doc);
  std::vector<std::string> names;
  for (auto it = doc->root().MemberBegin(); it != doc->root().MemberEnd(); ++it)
    names.emplace_back(json::as_view(it->name));
  EXPECT_EQ(names, (std::vector<std::string>{"ok", "generated", "generatedEpoch", "dravequor", "highspeed"}));
  EXPECT_EQ(doc->root()["dravequor"].Size(), 80u);
  EXPECT_EQ(doc->root()["highspeed"].Size(), 60u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/cache/avail-v1-0.json"));

  const auto second = get("/avail");
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(page_requests(), 1u);
}

}  // namespace

namespace {

// The web daemon in front of the API daemon of HomeRoutes, as the launcher runs them.
class WebOverHome : public HomeRoutes {
 protected:
  quor::test::HttpResult page(const std::vector<std::pair<std::string, std::string>>& extra = {}) {
    auto headers = SIGNED_IN;
    headers.insert(headers.end(), extra.begin(), extra.end());
    return quor::test::http_request(web.port(), "GET", "/", headers);
  }
  // The web's kept copies of API models (".json") or of the pages drawn from them (".html")
  // whose text holds `marker`.
  std::vector<std::filesystem::path> kept(const std::string& extension, std::string_view marker) const {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "web-cache/web-models"))
      if (entry.path().extension() == extension &&
          quor_read_file(entry.path().string())->find(marker) != std::string::npos)
        out.push_back(entry.path());
    return out;
  }

  std::vector<std::string> web_settings() const {
    return {"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + PASSWORD,
            "QUOR_API_URL=http://127.0.0.1:" + std::to_string(server.port()),
            "QUOR_CACHE_DIR=" + dir.path() + "/web-cache", "no_proxy=127.0.0.1"};
  }
  quor::test::RouteServer web{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web", web_settings()};
};

// A browser that takes brotli gets the page compressed once and kept: the bytes of the plain
// page under the same tag and policy, whether it was just drawn or kept.
TEST_F(WebOverHome, BrowsersTakingBrotliGetTheKeptCompressedPage) {
  const std::pair<std::string, std::string> chromium = {"Accept-Encoding", "gzip, deflate, br, zstd"};
  const auto drawn = page({chromium});
  ASSERT_EQ(drawn.status, 200);
  const auto plain = page();
  const auto kept_page = page({chromium});
  EXPECT_EQ(plain.header("Content-Encoding"), "");
  ASSERT_EQ(kept(".br", "").size(), 1u);
  for (const auto* packed : {&drawn, &kept_page}) {
    EXPECT_EQ(packed->header("Content-Encoding"), "br");
    EXPECT_EQ(packed->header("Vary"), "Accept-Encoding");
    EXPECT_EQ(packed->header("ETag"), plain.header("ETag"));
    EXPECT_EQ(packed->header("Content-Security-Policy"), plain.header("Content-Security-Policy"));
    EXPECT_LT(std::stoul(packed->header("Content-Length")), plain.body.size() / 4);
    EXPECT_TRUE(packed->body == plain.body);  // (too long to print)
  }
  // Brotli refused: the route server's own choice.
  EXPECT_EQ(page({{"Accept-Encoding", "gzip, br;q=0"}}).header("Content-Encoding"), "gzip");

  // Compression turned off in the route server: no brotli from the web either.
  auto settings = web_settings();
  settings.push_back("SERVER_COMPRESSION=off");
  quor::test::RouteServer plain_web{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web", settings};
  auto headers = SIGNED_IN;
  headers.push_back(chromium);
  const auto off = quor::test::http_request(plain_web.port(), "GET", "/", headers);
  EXPECT_EQ(off.status, 200);
  EXPECT_EQ(off.header("Content-Encoding"), "");
  EXPECT_TRUE(off.body == plain.body);
}

// A kept file cut short or damaged on disk is never served: it is removed and made again.
// Kept files are the owner's alone.
TEST_F(WebOverHome, DamagedKeptFilesAreMadeAgainNotServed) {
  const std::pair<std::string, std::string> brotli = {"Accept-Encoding", "br"};
  const auto plain = page();
  const auto packed = page({brotli});
  ASSERT_EQ(plain.status, 200);
  ASSERT_EQ(packed.header("Content-Encoding"), "br");
  const struct {
    const char* extension;
    bool cut;  // else one bit flipped near the end
  } damages[] = {{".br", true}, {".json", true}, {".json", false}, {".html", true}, {".html", false}};
  for (const auto& d : damages) {
    const auto files = kept(d.extension, "");
    ASSERT_FALSE(files.empty()) << d.extension;
    for (const auto& file : files) {
      std::string text = *quor_read_file(file.string());
      if (d.cut)
        text.resize(text.size() / 2);
      else
        text[text.size() - 3] ^= 0x01;
      std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    const std::string what = std::string(d.extension) + (d.cut ? " cut short" : " with a bit flipped");
    const auto again = page();
    EXPECT_EQ(again.status, 200) << what;
    EXPECT_TRUE(again.body == plain.body) << what;  // (too long to print)
    const auto again_packed = page({brotli});
    EXPECT_EQ(again_packed.header("Content-Encoding"), "br") << what;
    EXPECT_TRUE(again_packed.body == packed.body) << what;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir / "web-cache/web-models"))
    EXPECT_EQ(entry.status().permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
        << entry.path();
}

// The later parts come from the same kept model as the page; a part past the last shelf
// answers empty and is not kept, however many are asked for.
TEST_F(WebOverHome, LaterPartsAreDrawnFromTheKeptModel) {
  ASSERT_EQ(page().status, 200);
  const auto get = [&](const std::string& target) {
    return quor::test::http_request(web.port(), "GET", target, SIGNED_IN);
  };
  const auto part = get("/shelves?from=4");
  ASSERT_EQ(part.status, 200);
  EXPECT_NE(part.body.find("class='shelf-title'"), std::string::npos);
  EXPECT_EQ(part.body.find("<html"), std::string::npos);
  EXPECT_FALSE(part.header("ETag").empty());
  EXPECT_EQ(get("/shelves?from=4").body, part.body);
  const std::size_t kept_pages = kept(".html", "").size();
  for (const char* past : {"/shelves?from=999", "/shelves?from=9999", "/?from=999"}) {
    const auto empty = get(past);
    EXPECT_EQ(empty.status, 200) << past;
    EXPECT_EQ(empty.body.find("class='shelf-title'"), std::string::npos) << past;
  }
  EXPECT_EQ(kept(".html", "").size(), kept_pages);
}

TEST_F(WebOverHome, AnUnchangedModelIsRevalidatedAndAnUnchangedPageAnswers304) {
  const auto first = page();
  ASSERT_EQ(first.status, 200) << first.body.substr(0, 300);
  const std::string tag = first.header("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(first.header("Cache-Control"), "private, no-cache");
  ASSERT_EQ(kept(".json", "\"heroes\"").size(), 1u);
  ASSERT_EQ(kept(".html", "<html").size(), 1u);

  // The browser's reload: 304 without a body.
  const auto reload = page({{"If-None-Match", tag}});
  EXPECT_EQ(reload.status, 304);
  EXPECT_EQ(reload.body, "");
  EXPECT_EQ(reload.header("ETag"), tag);
  // A browser puts a 304's headers over the kept page: a policy drawn for an empty body
  // would block that page's scripts.
  EXPECT_EQ(reload.header("Content-Security-Policy"), "");

  // An unchanged page is sent as it was kept, not drawn again.
  const auto kept_page = kept(".html", "<html").front();
  std::string html(*quor_unseal(*quor_read_file(kept_page.string())));
  html.insert(html.find("</body>"), "Kept-Page-Marker");
  std::ofstream(kept_page, std::ios::binary | std::ios::trunc) << quor_seal(html);
  const auto from_kept = page();
  ASSERT_EQ(from_kept.status, 200);
  EXPECT_NE(from_kept.body.find("Kept-Page-Marker"), std::string::npos);

  // A new browser, signed in with its own cookie, gets the same kept page: its first page
  // does not wait for the model.
  const std::string site = "127.0.0.1:" + std::to_string(web.port());
  const auto login = quor::test::http_request(
      web.port(), "POST", "/login",
      {{"Origin", "http://" + site}, {"Host", site}, {"Content-Type", "application/x-www-form-urlencoded"}},
      std::string("next=/&password=") + "open%20sesame");
  const std::string cookie = login.header("Set-Cookie").substr(0, login.header("Set-Cookie").find(';'));
  ASSERT_FALSE(cookie.empty()) << login.status;
  const auto other = quor::test::http_request(web.port(), "GET", "/", {{"Cookie", cookie}, {"Host", site}});
  ASSERT_EQ(other.status, 200);
  EXPECT_NE(other.body.find("Kept-Page-Marker"), std::string::npos);
  std::filesystem::remove(kept_page);

  // Past the copy's freshness the web asks the API with the copy's tag. A marker put into
  // the copy shows on the page only if the API answered 304 and the copy was used.
  const auto file = kept(".json", "\"heroes\"").front();
  const std::string kept_copy(*quor_unseal(*quor_read_file(file.string())));
  const auto second_line = kept_copy.find('\n') + 1;
  const std::string max_age_line = kept_copy.substr(second_line, kept_copy.find('\n', second_line) - second_line);
  ASSERT_TRUE(max_age_line.starts_with("max-age=")) << max_age_line;
  const auto with_marker = [&](std::string_view age_line) {
    std::string text = kept_copy;
    text.replace(second_line, max_age_line.size(), age_line);
    const auto title = text.find("\"title\":\"", text.find('\n', second_line)) + 9;
    text.insert(title, "Kept-Copy-Marker ");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << quor_seal(text);
  };
  const auto written_ago = [&] {
    return std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(file);
  };
  const auto an_hour = std::chrono::hours(1);
  const std::size_t page_fetches = page_requests();
  const struct {
    const char* what;
    std::string age_line;
    bool aged;  // written an hour ago
  } stale[] = {
      {"a max-age of 0", "max-age=0", false},
      {"the API's max-age, written an hour ago (the 304 only touches it)", max_age_line, true},
  };
  for (const auto& c : stale) {
    with_marker(c.age_line);
    if (c.aged) std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - an_hour);
    const auto revalidated = page();
    ASSERT_EQ(revalidated.status, 200) << c.what;
    EXPECT_NE(revalidated.body.find("Kept-Copy-Marker"), std::string::npos) << c.what;
    EXPECT_EQ(revalidated.header("ETag"), tag) << c.what;  // the same model, the same page tag
    EXPECT_EQ(page_requests(), page_fetches) << c.what;
    const std::string kept_text(*quor_unseal(*quor_read_file(file.string())));
    EXPECT_EQ(kept_text.substr(second_line, max_age_line.size() + 1), max_age_line + "\n") << c.what;
    EXPECT_LT(written_ago(), std::chrono::minutes(30)) << c.what << ": fresh again for the API's max-age";
  }
  // A copy of an older form (an expiry time on its second line) is asked for whole.
  with_marker("4102444800");
  for (const char* extension : {".html", ".br"})
    for (const auto& kept_page_file : kept(extension, "")) std::filesystem::remove(kept_page_file);
  const auto refetched = page();
  ASSERT_EQ(refetched.status, 200);
  EXPECT_EQ(refetched.body.find("Kept-Copy-Marker"), std::string::npos);
  EXPECT_EQ(std::string(*quor_unseal(*quor_read_file(file.string()))), kept_copy);

  // Another theme is another page.
  const auto dark = page({{"If-None-Match", tag}, {"Cookie", "quor_theme=dark"}});
  EXPECT_EQ(dark.status, 200);
  EXPECT_NE(dark.header("ETag"), tag);
}

}  // namespace
