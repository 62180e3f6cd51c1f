#include "web/ui/watch_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/html_probe.h"
#include "tests/support/temp_dir.h"
#include "tests/support/web_env.h"
#include "web/ui/player_assets.h"

using namespace quor::web;

namespace {

constexpr const char* EPISODE = R"({"ok":true,"id":"tt5","title":"Night <&> Day","season":1,"episode":2,"isTV":true,
  "mode":"transcode","direct":false,"file":{"name":"f","size":900},"files":1,"stream_url":"https://s/x.m3u8?a=1&b='2'",
  "resume":12.5,"duration":60})";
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
  EXPECT_EQ(view.size, 900);

  const HtmlProbe p(page(view));
  EXPECT_EQ(p.text("//h1"), "Night <&> Day");
  EXPECT_EQ(p.text("//p[@class='player-episode']"), "Season 1 \xC2\xB7 Episode 2 \xC2\xB7 Two");
  EXPECT_EQ(p.attr("//main[@id='player']", "data-src"), "https://s/x.m3u8?a=1&b='2'");
  EXPECT_EQ(p.attr("//main[@id='player']", "data-resume"), "12.500");
  EXPECT_EQ(p.attr("//main[@id='player']", "data-next"), "/watch?id=tt5&s=2&e=1");
  EXPECT_EQ(p.attr("//a[@id='back']", "href"), "/title?id=tt5");
  EXPECT_EQ(p.count("//video"), 1);
  EXPECT_EQ(p.count("//div[@id='keys']//dt"), 8);

  const WatchView last = watch_view(watch->root(), nullptr);
  EXPECT_FALSE(last.next);
  EXPECT_EQ(HtmlProbe(page(last)).count("//div[@id='next']"), 0);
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
  for (const std::string& bad : std::vector<std::string>{"/assets/0000000000000000/hls.min.js", "/assets/" + link->substr(8, 16) + "/secret.txt",
                                "/assets/" + link->substr(8, 16) + "/../secret.txt", "/assets/"})
    EXPECT_TRUE(player_asset_answer(bad).starts_with("Status: 404")) << bad;
  env.set("QUOR_WEB_ASSETS_DIR", dir.path() + "/none");
  EXPECT_FALSE(player_asset_link(HLS_ASSET));
}
