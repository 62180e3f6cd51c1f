// The title pages over dravel-demo, as a visitor meets them: the web /title route asks the
// API /title route, both behind dravel-server as the launcher runs them, and the API asks
// the demo catalogue. Every title link of the home page opens a page; the demo's odd
// titles (one related id, 48 eight-digit related ids, no trailer and an "N/A" OMDb record,
// a specials season) come out right; failures of the catalogue show the error page.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "common/files.h"
#include "common/json.h"
#include "common/sealed_file.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace json = quor::json;

namespace {

constexpr const char* PASSWORD = "title demo";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};

std::string str(const json::Value& obj, const char* key) {
  const json::Value* v = json::get(obj, key);
  return v && v->IsString() ? std::string(json::as_view(*v)) : std::string();
}

class TitleOverDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<quor::test::TempDir>("quor-title-demo");
    std::filesystem::create_directories(dir_->path() + "/cache");
    std::filesystem::create_directories(dir_->path() + "/data");
    demo_ = std::make_unique<quor::test::DemoProcess>(std::vector<std::string>{"--seed", "1", "--quiet"});
    const std::vector<std::string> common = {"SERVER_ROUTE_PREFIX=/", "SERVER_QUERY_STRING=raw", "QUOR_AUTH=password",
                                             std::string("QUOR_PASSWORD=") + PASSWORD, "no_proxy=127.0.0.1"};
    std::vector<std::string> api_settings = common;
    for (const std::string& s : {"QUOR_CACHE_DIR=" + dir_->path() + "/cache", "QUOR_DATA_DIR=" + dir_->path() + "/data",
                                 "QUOR_DPIMDB_URL=" + demo_->url(), std::string("SERVER_IP_WHITELIST=127.0.0.1"),
                                 std::string("QUOR_USER_ID=title-viewer")})
      api_settings.push_back(s);
    api_ = std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", api_settings);
    std::vector<std::string> web_settings = common;
    web_settings.push_back("QUOR_API_URL=http://127.0.0.1:" + std::to_string(api_->port()));
    web_settings.push_back("QUOR_CACHE_DIR=" + dir_->path() + "/web-cache");
    web_ = std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/web", web_settings);
    const auto info = json::Doc::parse(demo_->get("/_demo/info").body);
    samples_ = std::make_unique<json::Doc>(json::Doc::parse(json::write((*info).root()["samples"]).value()).value());
  }
  static void TearDownTestSuite() {
    web_.reset();
    api_.reset();
    demo_.reset();
    samples_.reset();
    dir_.reset();
  }
  void TearDown() override { demo_->request("POST", "/_demo/reset"); }

  static std::string sample(const char* name) { return str(samples_->root(), name); }
  static quor::test::HttpResult web(const std::string& target) {
    return quor::test::http_request(web_->port(), "GET", target, SIGNED_IN);
  }
  // A same-site form post, as the site's own forms send it.
  static quor::test::HttpResult post(const std::string& path, const std::string& form) {
    const std::string site = "127.0.0.1:" + std::to_string(web_->port());
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Origin", "http://" + site}, {"Host", site}, {"Content-Type", "application/x-www-form-urlencoded"}};
    headers.insert(headers.end(), SIGNED_IN.begin(), SIGNED_IN.end());
    return quor::test::http_request(web_->port(), "POST", path, headers, form);
  }
  static json::Doc model(const std::string& id) {
    const auto reply = quor::test::http_request(api_->port(), "GET", "/title?id=" + id, SIGNED_IN);
    EXPECT_EQ(reply.status, 200) << id << ": " << reply.body.substr(0, 200);
    auto doc = json::Doc::parse(reply.body);
    return doc ? std::move(*doc) : json::Doc();
  }

  static inline std::unique_ptr<quor::test::TempDir> dir_;
  static inline std::unique_ptr<quor::test::DemoProcess> demo_;
  static inline std::unique_ptr<quor::test::RouteServer> api_;
  static inline std::unique_ptr<quor::test::RouteServer> web_;
  static inline std::unique_ptr<json::Doc> samples_;
};

TEST_F(TitleOverDemo, EveryTitleLinkOfTheHomePageOpensItsPage) {
  const auto home = web("/");
  ASSERT_EQ(home.status, 200);
  std::set<std::string> links;
  const std::regex link("href='(/title\\?id=[^']*)'");
  for (auto it = std::sregex_iterator(home.body.begin(), home.body.end(), link); it != std::sregex_iterator(); ++it)
    links.insert((*it)[1].str());
  ASSERT_GT(links.size(), 50u);
  for (const std::string& target : links) {
    const auto page = web(target);
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_NE(page.body.find("class='detail-hero'"), std::string::npos) << target;
  }
}

TEST_F(TitleOverDemo, OddTitlesOfTheDemo) {
  // One related id: the similar shelf holds that one title, the page's own facts stay.
  const json::Doc one = model(sample("oneRelated"));
  ASSERT_EQ(one.root()["similar"].Size(), 1u);
  EXPECT_FALSE(str(one.root()["similar"][0], "title").empty());
  EXPECT_GT(one.root()["ratings"]["imdb"].GetDouble(), 0);

  // 48 eight-digit related ids: every card is the title it names, with its basics.
  const json::Doc many = model(sample("manyRelated"));
  ASSERT_EQ(many.root()["similar"].Size(), 48u);
  for (const json::Value& card : many.root()["similar"].GetArray()) {
    EXPECT_EQ(str(card, "imDbId").size(), 10u);
    EXPECT_FALSE(str(card, "title").empty()) << str(card, "imDbId");
  }

  const json::Doc plain = model(sample("noTrailer"));
  EXPECT_TRUE(plain.root()["trailerUrl"].IsNull());
  EXPECT_FALSE(plain.root()["omdb"].GetBool());
  EXPECT_EQ(json::write(plain.root()["spec"]).value(), "{}");

  const json::Doc specials = model(sample("specialsSeries") + "&season=0");
  EXPECT_EQ(specials.root()["season"].GetInt(), 0);
  EXPECT_EQ(specials.root()["seasons"][0]["season"].GetInt(), 0);
  EXPECT_EQ(str(specials.root(), "seasonLabel"), "Season 0");
}

TEST_F(TitleOverDemo, SeasonChipsAndTabsOfASeriesPage) {
  const std::string id = sample("specialsSeries");
  const auto page = web("/title?id=" + id + "&season=1&tab=episodes");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("href='/title?id=" + id + "&amp;season=0&amp;tab=episodes#episodes'>Specials</a>"),
            std::string::npos);
  EXPECT_NE(page.body.find("aria-current='page'>Season 1</a>"), std::string::npos);
  EXPECT_NE(page.body.find("<div class='ep-title'>1. Pilot</div>"), std::string::npos);
  const auto specials = web("/title?id=" + id + "&season=0&tab=episodes");
  EXPECT_NE(specials.body.find("<div class='ep-title'>1. Behind the Scenes</div>"), std::string::npos);
}

TEST_F(TitleOverDemo, JsonUnknownBadAndFailingTitles) {
  const std::string movie = sample("movie");
  const auto as_json = web("/title?id=" + movie + "&format=json");
  EXPECT_EQ(as_json.status, 200);
  EXPECT_EQ(as_json.body, quor::test::http_request(api_->port(), "GET", "/title?id=" + movie, SIGNED_IN).body);

  const auto unknown = web("/title?id=tt0000001");
  EXPECT_EQ(unknown.status, 404);
  EXPECT_NE(unknown.body.find("Title not found"), std::string::npos);
  EXPECT_NE(unknown.body.find("href='/search'"), std::string::npos);

  demo_->request("DELETE", "/_demo/log");
  const auto bad = web("/title?id=tt1%26ids%3Dtt2");
  EXPECT_EQ(bad.status, 400);
  EXPECT_NE(bad.body.find("does not name a title"), std::string::npos);
  EXPECT_EQ(web("/title?id=x&format=json").body,
            R"j({"ok":false,"error":"bad_request","message":"id must be an IMDb title id (tt followed by digits)"})j");
  EXPECT_EQ(demo_->get("/_demo/log").body.find("GetMovieDetails"), std::string::npos);

  demo_->request("POST", "/_demo/fail?path=/api/AAA/GetMovieDetails*&status=503");
  const auto failing = web("/title?id=tt7100099");
  EXPECT_EQ(failing.status, 502);
  // In a viewer's words, with a button that asks for the page again.
  EXPECT_NE(failing.body.find("This page could not be loaded just now"), std::string::npos);
  EXPECT_NE(failing.body.find("DRAVE+ could not give this title just now. This is usually brief"), std::string::npos);
  EXPECT_EQ(failing.body.find("HTTP 502"), std::string::npos);
  EXPECT_EQ(failing.body.find("status 503"), std::string::npos);
  EXPECT_NE(failing.body.find("<a class='quor-btn' href='/title?id=tt7100099'>Try again</a>"), std::string::npos);
  EXPECT_EQ(web("/title?id=tt7100099&format=json").status, 502);
}

// A transient failure of the services is not an error page: while the API fails, the copy
// of the title the web kept past its max-age stands in (stale if error).
TEST_F(TitleOverDemo, AKeptTitleStandsInWhileTheApiFails) {
  const std::string target = "/title?id=" + sample("oneRelated");
  ASSERT_EQ(web(target).status, 200);
  // Everything the web kept is an hour old now, and the API keeps nothing of the title.
  const auto hour_ago = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/web-cache/web-models"))
    std::filesystem::last_write_time(entry.path(), hour_ago);
  for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/cache"))
    if (entry.path().filename().string().starts_with("detail-")) std::filesystem::remove(entry.path());
  demo_->request("POST", "/_demo/fail?path=/api/AAA/GetMovieDetails*&status=503");
  ASSERT_EQ(quor::test::http_request(api_->port(), "GET", target, SIGNED_IN).status, 502);
  const auto page = web(target);
  EXPECT_EQ(page.status, 200) << page.body.substr(0, 300);
  EXPECT_NE(page.body.find("class='detail-hero'"), std::string::npos);
}

// A title page is kept like the home page: a reload of an unchanged page is 304 and a
// browser taking brotli gets the kept compressed page; a new place in the title or a
// change of the watchlist made through the site's forms gives another page at once.
TEST_F(TitleOverDemo, AnUnchangedPageIsKeptAndTheSitesFormsChangeIt) {
  const std::string id = sample("noTrailer");
  const std::string target = "/title?id=" + id;
  const auto first = web(target);
  ASSERT_EQ(first.status, 200);
  const std::string tag = first.header("ETag");
  ASSERT_FALSE(tag.empty());
  EXPECT_EQ(first.header("Cache-Control"), "private, no-cache");

  const auto with = [&](std::vector<std::pair<std::string, std::string>> headers) {
    headers.insert(headers.end(), SIGNED_IN.begin(), SIGNED_IN.end());
    return quor::test::http_request(web_->port(), "GET", target, headers);
  };
  const auto reload = with({{"If-None-Match", tag}});
  EXPECT_EQ(reload.status, 304);
  EXPECT_EQ(reload.body, "");
  const auto packed = with({{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  EXPECT_EQ(packed.status, 200);
  EXPECT_EQ(packed.header("Content-Encoding"), "br");
  EXPECT_EQ(packed.header("ETag"), tag);
  EXPECT_EQ(web(target).body, first.body);

  const auto placed = post("/progress", "id=" + id + "&position=600&duration=6000");
  ASSERT_EQ(placed.status, 200) << placed.body;
  const auto resumed = with({{"If-None-Match", tag}});
  ASSERT_EQ(resumed.status, 200);
  EXPECT_NE(resumed.header("ETag"), tag);  // (the demo has no file for it: no Resume to see)

  const std::string resumed_tag = resumed.header("ETag");
  const auto listed = post("/watchlist", "id=" + id + "&action=add&back=%2F");
  ASSERT_LT(listed.status, 400) << listed.body;
  const auto on_list = with({{"If-None-Match", resumed_tag}});
  ASSERT_EQ(on_list.status, 200);
  EXPECT_NE(on_list.header("ETag"), resumed_tag);
  EXPECT_NE(on_list.body, resumed.body);
}

// A person page is kept while the person model is unchanged: 304 on a reload, the kept
// brotli page for a browser taking it, and the kept page itself sent again, not drawn.
TEST_F(TitleOverDemo, APersonPageIsKeptWhileItsModelIsUnchanged) {
  const auto popular = json::Doc::parse(demo_->get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=5").body);
  ASSERT_TRUE(popular && popular->root().IsArray() && popular->root().Size() > 0);
  const std::string target = "/person?id=" + str(popular->root()[0], "imDbId");
  const auto first = web(target);
  ASSERT_EQ(first.status, 200) << first.body.substr(0, 300);
  const std::string tag = first.header("ETag");
  ASSERT_FALSE(tag.empty());
  const auto with = [&](std::vector<std::pair<std::string, std::string>> headers) {
    headers.insert(headers.end(), SIGNED_IN.begin(), SIGNED_IN.end());
    return quor::test::http_request(web_->port(), "GET", target, headers);
  };
  EXPECT_EQ(with({{"If-None-Match", tag}}).status, 304);
  const auto packed = with({{"Accept-Encoding", "gzip, deflate, br, zstd"}});
  EXPECT_EQ(packed.header("Content-Encoding"), "br");
  EXPECT_EQ(packed.header("ETag"), tag);

  std::vector<std::filesystem::path> pages;
  for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/web-cache/web-models"))
    if (entry.path().string().ends_with("-page.html")) pages.push_back(entry.path());
  ASSERT_EQ(pages.size(), 1u);
  std::string html(*quor_unseal(*quor_read_file(pages[0].string())));
  html.insert(html.find("</body>"), "Kept-Page-Marker");
  std::ofstream(pages[0], std::ios::binary | std::ios::trunc) << quor_seal(html);
  const auto again = web(target);
  EXPECT_EQ(again.header("ETag"), tag);
  EXPECT_NE(again.body.find("Kept-Page-Marker"), std::string::npos);

  const auto model = quor::test::http_request(web_->port(), "GET", target + "&format=json", SIGNED_IN);
  EXPECT_EQ(model.status, 200);
  EXPECT_EQ(model.body.front(), '{');
}

// Browse and search pages are kept as the person page is: 304 on a reload, the kept brotli
// page for a browser taking it, the kept page itself sent again rather than drawn. A viewer
// who chose another profile or theme through the site's forms gets a page drawn for them,
// never the one kept for someone else.
TEST_F(TitleOverDemo, BrowseAndSearchPagesAreKeptForTheirViewer) {
  struct Choice {
    const char* path;
    const char* form;
  } choices[] = {{"/profile", "profile=2&back=%2F"}, {"/settings", "theme=light&back=%2F"}};
  std::vector<std::string> cookies;
  for (const Choice& choice : choices) {
    const auto chosen = post(choice.path, choice.form);
    ASSERT_EQ(chosen.status, 302) << choice.path << ": " << chosen.body.substr(0, 300);
    const std::string set = chosen.header("Set-Cookie");
    cookies.push_back(set.substr(0, set.find(';')));
    ASSERT_NE(cookies.back().find('='), std::string::npos) << set;
  }

  const auto kept_page_of = [&](const std::string& tag) -> std::optional<std::filesystem::path> {
    for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/web-cache/web-models"))
      if (const auto file = quor_read_file(entry.path().string());
          file && entry.path().string().ends_with("-page.html"))
        if (const auto text = quor_unseal(*file); text && text->starts_with(tag + "\n")) return entry.path();
    return std::nullopt;
  };
  for (const std::string target :
       {"/browse?kind=series", "/browse?kind=movies&type=movie&sort=year", "/search?q=the"}) {
    const auto with = [&](std::vector<std::pair<std::string, std::string>> headers) {
      headers.insert(headers.end(), SIGNED_IN.begin(), SIGNED_IN.end());
      return quor::test::http_request(web_->port(), "GET", target, headers);
    };
    const auto first = web(target);
    ASSERT_EQ(first.status, 200) << target << ": " << first.body.substr(0, 300);
    const std::string tag = first.header("ETag");
    ASSERT_FALSE(tag.empty()) << target;
    EXPECT_EQ(first.header("Cache-Control"), "private, no-cache") << target;
    const auto reload = with({{"If-None-Match", tag}});
    EXPECT_EQ(reload.status, 304) << target;
    EXPECT_EQ(reload.body, "") << target;
    const auto packed = with({{"Accept-Encoding", "gzip, deflate, br, zstd"}});
    EXPECT_EQ(packed.status, 200) << target;
    EXPECT_EQ(packed.header("Content-Encoding"), "br") << target;
    EXPECT_EQ(packed.header("ETag"), tag) << target;

    const auto file = kept_page_of(tag);
    ASSERT_TRUE(file) << target;
    std::string kept(*quor_unseal(*quor_read_file(file->string())));
    kept.insert(kept.find("</body>"), "Kept-Page-Marker");
    std::ofstream(*file, std::ios::binary | std::ios::trunc) << quor_seal(kept);
    const auto again = web(target);
    EXPECT_EQ(again.header("ETag"), tag) << target;
    EXPECT_NE(again.body.find("Kept-Page-Marker"), std::string::npos) << target;

    for (const std::string& cookie : cookies) {
      const auto theirs = with({{"Cookie", cookie}, {"If-None-Match", tag}});
      EXPECT_EQ(theirs.status, 200) << target << " " << cookie;
      EXPECT_NE(theirs.header("ETag"), tag) << target << " " << cookie;
      EXPECT_EQ(theirs.body.find("Kept-Page-Marker"), std::string::npos) << target << " " << cookie;
      EXPECT_EQ(with({{"Cookie", cookie}, {"If-None-Match", theirs.header("ETag")}}).status, 304)
          << target << " " << cookie;
    }

    const auto model = quor::test::http_request(web_->port(), "GET", target + "&format=json", SIGNED_IN);
    EXPECT_EQ(model.status, 200) << target;
    EXPECT_EQ(model.body.front(), '{') << target;
    EXPECT_EQ(model.header("ETag"), "") << target;
  }
}

// A series page's main button opens the episode that plays, and its background prewarm
// warms that one: past an episode the service has no file for, and after a finished one.
TEST_F(TitleOverDemo, PlayOpensTheEpisodeThatPlays) {
  const std::string id = sample("playableSeries");
  struct Step {
    const char* what;
    std::string before;  // the player's progress form posted first, or a demo fault
    const char* label;
    const char* episode;
  } steps[] = {
      {"S1E1 has no file", "fail", "Play S1 E2", "s=1&amp;e=2"},
      {"S1E2 finished", "id=" + id + "&s=1&e=2&position=60&duration=60", "Play S1 E3", "s=1&amp;e=3"},
  };
  for (const Step& step : steps) {
    if (std::string(step.before) == "fail") {
      ASSERT_EQ(demo_->request("POST", "/_demo/fail?path=/api/Finder/GetFiles&status=404&times=1").status, 200);
    } else {
      ASSERT_EQ(post("/progress", step.before).status, 200);
    }
    const auto page = web("/title?id=" + id);
    ASSERT_EQ(page.status, 200) << step.what;
    EXPECT_NE(page.body.find(step.label), std::string::npos) << step.what;
    EXPECT_EQ(page.body.find("Not available"), std::string::npos) << step.what;
    EXPECT_NE(page.body.find(std::string("/watch?id=") + id + "&amp;" + step.episode), std::string::npos) << step.what;
    const std::string hint = std::string("data-id='") + id + "' data-s='" + step.episode[2] + "' data-e='" +
                             step.episode[std::string(step.episode).size() - 1] + "'";
    EXPECT_NE(page.body.find(hint), std::string::npos) << step.what << ": " << hint;
  }
}

}  // namespace
