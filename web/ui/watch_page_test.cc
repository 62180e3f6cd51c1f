/*
 * Checks the watch page from JSON to HTML: a watch document, with or without a title model,
 * becomes a view, the view is written out, and the markup is queried by XPath. Assertions on the
 * view and on the page are kept apart, so a failure shows which step went astray. The later tests
 * cover the start position, the 404 answer for a title with nothing to play, and the serving of
 * the player library from a temporary directory.
 */
#include "web/ui/watch_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/html_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_env.h"
#include "web/ui/player_assets.h"
#include "web/ui/watch_unavailable.h"

using namespace quor::web;

namespace {

// The title holds < > & and the address holds & and single quotes, so text or an attribute written
// without escaping would not read back the same.
constexpr const char* EPISODE = R"({"ok":true,"id":"tt5","title":"Night <&> Day","season":1,"episode":2,"isTV":true,
  "mode":"transcode","direct":false,"file":{"name":"f","size":900},"files":1,"stream_url":"https://s/x.m3u8?a=1&b='2'",
  "resume":12.5,"duration":60})";
// Season 1 ends with the episode that EPISODE plays, so its successor can only be found by
// crossing into season 2.
constexpr const char* SEASONS = R"({"seasons":[
  {"season":1,"episodes":[{"index":1,"title":"One"},{"index":2,"title":"Two"}]},
  {"season":2,"episodes":[{"index":1,"title":"Three"}]}]})";

std::string page(const WatchView& view) {
  sbuf sb;
  quor_watch_page(sb, view);
  return sb.str();
}

}  // namespace

TEST(WatchPage, EpisodeNamesItselfAndItsSuccessorAcrossSeasons) {
  WebEnv env;
  const auto watch = quor::json::Doc::parse(EPISODE);
  const auto seasons = quor::json::Doc::parse(SEASONS);
  const WatchView view = watch_view(watch->root(), &seasons->root());
  EXPECT_EQ(view.episode_title, "Two");
  ASSERT_TRUE(view.next);
  EXPECT_EQ(view.next->season, 2);
  EXPECT_EQ(view.next->episode, 1);
  // The size is taken from the nested "file" object, not from the top level of the document.
  EXPECT_EQ(view.size, 900);

  const HtmlProbe p(page(view));
  EXPECT_EQ(p.text("//h1"), "Night <&> Day");
  EXPECT_EQ(p.text("//p[@class='player-episode']"), "Season 1 \xC2\xB7 Episode 2 \xC2\xB7 Two");
  EXPECT_EQ(p.attr("//main[@id='player']", "data-src"), "https://s/x.m3u8?a=1&b='2'");
  // The position is written with three decimals, so 12.5 becomes 12.500.
  EXPECT_EQ(p.attr("//main[@id='player']", "data-resume"), "12.500");
  EXPECT_EQ(p.attr("//main[@id='player']", "data-next"), "/watch?id=tt5&s=2&e=1");
  EXPECT_EQ(p.attr("//a[@id='back']", "href"), "/title?id=tt5");
  EXPECT_EQ(p.count("//video"), 1);
  // The overview lists every key, Backspace (back to the title) included.
  EXPECT_EQ(p.count("//div[@id='keys']//dt"), 9);
  EXPECT_EQ(p.count("//div[@id='keys']//dt[.='Backspace']"), 1);

  // Only the title model knows the episode list, so with null there is no successor and the page
  // leaves out the whole next panel, not just its link.
  const WatchView last = watch_view(watch->root(), nullptr);
  EXPECT_FALSE(last.next);
  EXPECT_EQ(HtmlProbe(page(last)).count("//div[@id='next']"), 0);
}

TEST(WatchPage, AMovieIsFollowedByTheRestOfItsCollectionThenSimilarTitles) {
  WebEnv env;
  const auto watch = quor::json::Doc::parse(
      R"({"id":"tt2","title":"Second","season":-1,"episode":-1,"isTV":false,"mode":"direct","stream_url":"https://f/2.mp4"})");
  const auto model = quor::json::Doc::parse(R"({"poster":"https://img/p.jpg",
    "collection":{"name":"Saga","items":[{"imDbId":"tt1","title":"First"},{"imDbId":"tt2","title":"Second"},
                                         {"imDbId":"tt3","title":"Third","posterUrl":"https://img/3.jpg"}]},
    "similar":[{"imDbId":"tt3","title":"Third"},{"imDbId":"tt2"},{"imDbId":"tt9","title":"Other"},{"title":"no id"}]})");
  const WatchView view = watch_view(watch->root(), &model->root());
  std::vector<std::string> ids;
  for (const WatchPick& pick : view.picks) ids.push_back(pick.id);
  // tt1 comes before the playing tt2 in the collection and is dropped, which leaves tt3. Among the
  // similar titles tt3 is a repeat, tt2 is the film itself and one entry has no id, so only tt9 is
  // added.
  EXPECT_EQ(ids, (std::vector<std::string>{"tt3", "tt9"}));
  EXPECT_EQ(view.poster, "https://img/p.jpg");

  const HtmlProbe p(page(view));
  EXPECT_EQ(p.attr("//main[@id='player']", "data-next"), "/watch?id=tt3");
  EXPECT_EQ(p.count("//div[@id='next'][@hidden]"), 1) << "shown when the movie ends";
  EXPECT_EQ(p.text("//div[@id='next']/p[1]"), "Third");
  EXPECT_EQ(p.attr("//a[@id='nextNow']", "href"), "/watch?id=tt3");
  EXPECT_EQ(p.count("//button[@id='nextCancel']"), 1);
  // The first pick is already offered in the next panel, so this list starts with the second one
  // and tt3 must not appear twice.
  EXPECT_EQ(p.attrs("//ul[@class='player-more']//a", "href"), (std::vector<std::string>{"/title?id=tt9"}));
  // Nothing follows a movie without a collection or similar titles.
  EXPECT_EQ(HtmlProbe(page(watch_view(watch->root(), nullptr))).count("//div[@id='next']"), 0);
}

TEST(WatchPage, WithoutTheScriptADirectFilePlaysInTheElementsOwnControls) {
  WebEnv env;
  const auto direct =
      quor::json::Doc::parse(R"({"id":"tt2","title":"T","mode":"direct","stream_url":"https://f/2.mp4?a=1&b=2"})");
  const HtmlProbe d(page(watch_view(direct->root(), nullptr)));
  EXPECT_EQ(d.attr("//video", "src"), "https://f/2.mp4?a=1&b=2");
  EXPECT_EQ(d.count("//video[@controls]"), 1);
  // Without the script the file plays, but the place is not kept: the page says so.
  EXPECT_EQ(d.count("//main//noscript"), 1);
  EXPECT_NE(d.text("//main//noscript").find("not saved"), std::string::npos);
  // From a place the element starts there itself (a media fragment of whole seconds).
  const auto placed = quor::json::Doc::parse(
      R"({"id":"tt2","title":"T","mode":"direct","stream_url":"https://f/2.mp4?a=1","resume":20.7})");
  // The fraction is cut off, not rounded: 20.7 gives #t=20, so the element starts slightly early
  // and skips nothing.
  EXPECT_EQ(HtmlProbe(page(watch_view(placed->root(), nullptr))).attr("//video", "src"), "https://f/2.mp4?a=1#t=20");
  EXPECT_EQ(d.attr("//main[@id='player']", "data-stream"), "/watch?id=tt2&stream=1")
      << "its languages come with the stream";

  const auto stream = quor::json::Doc::parse(EPISODE);
  const std::string html = page(watch_view(stream->root(), nullptr));
  const HtmlProbe s(html);
  EXPECT_EQ(s.count("//video[@src]"), 0);
  EXPECT_EQ(s.count("//video[@controls]"), 0);
  EXPECT_EQ(s.count("//main[@data-stream]"), 0);
  EXPECT_NE(html.find("<noscript><style>.player-bar,#keysBtn{display:none}</style></noscript>"), std::string::npos)
      << "controls that need the script are hidden without it";
  const std::string noscript = s.text("//main//noscript");
  EXPECT_NE(noscript.find("This stream needs the script"), std::string::npos) << noscript;
  EXPECT_EQ(s.attr("//noscript//a[normalize-space()='Back to the title']", "href"), "/title?id=tt5");
  EXPECT_EQ(s.count("//noscript//a[@id='fileLink']"), 0) << "no file address, no link";

  // Beside a stream the file's own web address is a link; any other kind of address is not.
  const std::pair<std::string, std::string> files[] = {
      {"https://f/Film.2160p.mkv?sig=a&b", "https://f/Film.2160p.mkv?sig=a&b"},
      {"http://lan/f.mkv", "http://lan/f.mkv"},
      {"javascript:alert(1)", ""},
      {"", ""},
  };
  for (const auto& [url, link] : files) {
    // Parsed anew on each pass because the address is added to the document itself; the added
    // value uses that document's own allocator.
    auto doc = quor::json::Doc::parse(R"({"id":"tt5","title":"T","mode":"transcode","stream_url":"https://s/x.m3u8"})");
    quor::json::add(doc->root(), "file_url", url, doc->alloc());
    WatchView view = watch_view(doc->root(), nullptr);
    // The view carries the address unchanged, even a javascript: one. The choice of what may
    // become a link is made when the page is written, so code that uses file_url elsewhere has to
    // check the scheme itself.
    EXPECT_EQ(view.file_url, url);
    const HtmlProbe f(page(view));
    EXPECT_EQ(f.attr("//noscript//a[@id='fileLink']", "href"), link) << url;
    EXPECT_EQ(f.count("//video[@src]"), 0) << "a stream's file is not played in the page";
  }
}

TEST(WatchPage, StartParameter) {
  // "0" is a real start and differs from none, which leaves the resume position in force. strtod
  // alone would accept "-1", "1e3", "0x10", "inf" and "nan", so these rows hold the character
  // check in place. 604801 is one second more than a week (7 * 24 * 3600 = 604800).
  const std::pair<std::optional<std::string>, std::optional<double>> cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"0", 0.0},
      {"37", 37.0},
      {"12.5", 12.5},
      {"-1", std::nullopt},
      {"1e3", std::nullopt},
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"604801", std::nullopt},
      {"3 ", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& [t, start] : cases) EXPECT_EQ(watch_start(t), start) << t.value_or("(none)");
}

TEST(WatchPage, ATitleWithNothingToPlayIsNamedWithAWayBack) {
  WebEnv env;
  const auto model = quor::json::Doc::parse(R"({"title":"Quiet <Film>"})");
  const std::string answer = quor_watch_unavailable_answer("tt4", &model->root());
  EXPECT_TRUE(answer.starts_with("Status: 404\r\n")) << answer.substr(0, 40);
  const HtmlProbe p(answer_body(answer));
  EXPECT_EQ(p.text("//h1"), "Quiet <Film>");
  EXPECT_NE(p.text("//div[@class='quor-empty']/p").find("no file for this title yet"), std::string::npos);
  EXPECT_EQ(p.attr("//a[normalize-space()='Back to the title']", "href"), "/title?id=tt4");
  // Without a model the id stands in for the name, so the heading is never empty here.
  EXPECT_EQ(HtmlProbe(answer_body(quor_watch_unavailable_answer("tt4", nullptr))).text("//h1"), "tt4");
}

TEST(PlayerAssets, OnlyTheCurrentHashOfAKnownFileIsServed) {
  WebEnv env;
  quor::test::TempDir dir("quor-assets");
  std::ofstream(dir.path() + "/hls.min.js") << "var Hls=1;";
  std::ofstream(dir.path() + "/secret.txt") << "no";
  env.set("QUOR_WEB_ASSETS_DIR", dir.path());
  const auto link = player_asset_link(HLS_ASSET);
  ASSERT_TRUE(link);
  const std::string answer = player_asset_answer(*link);
  EXPECT_NE(answer.find("Cache-Control: public, max-age=31536000, immutable"), std::string::npos);
  EXPECT_TRUE(answer.ends_with("\r\n\r\nvar Hls=1;"));
  // The link has the form /assets/<hash>/<name>: substr(8, 16) skips the 8 characters of
  // "/assets/" and takes the 16 of the hash. The cases are a wrong hash, the right hash with a
  // file that exists but is not a known asset, a path that climbs up, and no hash or name at all.
  for (const std::string& bad :
       std::vector<std::string>{"/assets/0000000000000000/hls.min.js", "/assets/" + link->substr(8, 16) + "/secret.txt",
                                "/assets/" + link->substr(8, 16) + "/../secret.txt", "/assets/"})
    EXPECT_TRUE(player_asset_answer(bad).starts_with("Status: 404")) << bad;
  // With a directory that does not exist there is no link, and the changed setting counts at once
  // although a link was already made above.
  env.set("QUOR_WEB_ASSETS_DIR", dir.path() + "/none");
  EXPECT_FALSE(player_asset_link(HLS_ASSET));
}
