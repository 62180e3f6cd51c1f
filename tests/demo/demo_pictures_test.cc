// Pictures: every address the catalogue hands out points at the demo and answers an SVG
// of the size its size name asks for.
#include <gtest/gtest.h>

#include <regex>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

// Stays 0 x 0 when no size could be read, which cannot equal an expected size.
struct SvgSize {
  int width = 0, height = 0;
};

SvgSize svg_size(const std::string& svg) {
  // Anchored at the start, and [^>]* cannot leave the root tag, so the size of an inner element is
  // never taken by mistake. width and height must stand side by side as whole numbers. Being
  // static, the pattern is compiled once.
  static const std::regex kRoot(R"re(^<svg [^>]*width="(\d+)" height="(\d+)")re");
  std::smatch m;
  if (!std::regex_search(svg, m, kRoot)) return {};
  return {std::stoi(m[1]), std::stoi(m[2])};
}

TEST(DemoPictures, EachSizeNameGivesItsPixelSize) {
  DemoProcess demo({"--quiet"});
  // Names with "w" fix the width and the height follows from the picture's shape, rounded: a 2:3
  // poster at w185 is 277.5 high, so 278; a 16:9 backdrop at w780 is 438.75, so 439. h632 fixes
  // the height instead: 632 * 2 / 3 gives a width of 421.
  struct Case {
    std::string path;
    int width, height;
  } cases[] = {
      {"/t/p/w92/poster/tt7100001.svg", 92, 138},           {"/t/p/w185/poster/tt7100001.svg", 185, 278},
      {"/t/p/w342/poster/tt7100001.svg", 342, 513},         {"/t/p/w500/poster/tt7100001.svg", 500, 750},
      {"/t/p/w780/backdrop/tt7100001.svg", 780, 439},       {"/t/p/w1280/backdrop/tt7100001.svg", 1280, 720},
      {"/t/p/original/backdrop/tt7100001.svg", 1920, 1080}, {"/t/p/original/poster/tt7100001.svg", 1000, 1500},
      {"/t/p/h632/profile/nm7300001.svg", 421, 632},        {"/t/p/w300/still/tt7200001-s1e1.svg", 300, 169},
      {"/t/p/w500/logo/tt7100001.svg", 500, 125},           {"/t/p/w92/provider/p8.svg", 92, 92},
  };
  for (const Case& c : cases) {
    const auto r = demo.get(c.path);
    ASSERT_EQ(r.status, 200) << c.path;
    EXPECT_EQ(r.header("Content-Type"), "image/svg+xml") << c.path;
    const SvgSize size = svg_size(r.body);
    EXPECT_EQ(size.width, c.width) << c.path;
    EXPECT_EQ(size.height, c.height) << c.path;
    EXPECT_TRUE(r.body.ends_with("</svg>"));
  }
}

// Backdrops and stills sit under the page's own overlay text, so they carry none of their
// own (only their accessible name); posters keep their title, as real posters do.
TEST(DemoPictures, BackdropsAndStillsHaveNoText) {
  DemoProcess demo({"--quiet"});
  for (const char* path : {"/t/p/w1280/backdrop/tt7100001.svg", "/t/p/original/backdrop/tt7100001.svg",
                           "/t/p/w300/still/tt7200001-s1e1.svg"}) {
    const auto r = demo.get(path);
    ASSERT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.body.find("<text"), std::string::npos) << path;
    EXPECT_NE(r.body.find("aria-label=\""), std::string::npos) << path;
  }
  EXPECT_NE(demo.get("/t/p/w342/poster/tt7100001.svg").body.find("<text"), std::string::npos);
}

TEST(DemoPictures, ThePictureShowsTheTitleAndUnknownPicturesAre404) {
  DemoProcess demo({"--quiet"});
  const auto record = json_ok(demo.get("/api/AAA/GetMovieBasics?ids=tt7100001"));
  std::string title = str(record.root()[0], "title");
  // The label is escaped in the picture, so the title is escaped the same way. "&" goes first, or
  // the "&" of "&#39;" would be escaped too. Both replacements are 5 characters long, and at + 5
  // resumes behind them; otherwise the "&" of "&amp;" would be found again without end.
  for (auto at = title.find('&'); at != std::string::npos; at = title.find('&', at + 5)) title.replace(at, 1, "&amp;");
  for (auto at = title.find('\''); at != std::string::npos; at = title.find('\'', at + 5))
    title.replace(at, 1, "&#39;");
  EXPECT_NE(demo.get("/t/p/w342/poster/tt7100001.svg").body.find("aria-label=\"" + title + "\""), std::string::npos);
  // In order: an unknown title, a size with a wrong letter, a width not on offer, an unknown kind
  // of picture, a season poster for tt7100001, and an episode still for season 99.
  for (const char* path :
       {"/t/p/w342/poster/tt1.svg", "/t/p/x342/poster/tt7100001.svg", "/t/p/w5/poster/tt7100001.svg",
        "/t/p/w342/nothing/tt7100001.svg", "/t/p/w342/poster/tt7100001-s1.svg", "/t/p/w300/still/tt7200001-s99e1.svg"})
    EXPECT_EQ(demo.get(path).status, 404) << path;
}

// Every address in a title record (poster, backdrop, season posters, stills, cast, gallery,
// collection, provider logos) and a person record answers with a picture.
TEST(DemoPictures, EveryAddressInTheRecordsAnswersWithAPicture) {
  DemoProcess demo({"--quiet"});
  const auto facts = json_ok(demo.get("/_demo/info"));
  const auto& samples = *json::get(facts.root(), "samples");
  const std::string ids = str(samples, "collectionMovie") + "," + str(samples, "series");
  std::string bodies =
      demo.get("/api/AAA/GetMovieDetails?ids=" + ids).body +
      demo.get("/api/AAA/GetPeopleDetail?id=" + str(samples, "person") + "&language=en-US").body +
      demo.get("/api/AAA/GetUserInfos?userId=" + str(*json::get(facts.root(), "account"), "userId")).body;
  // Addresses in the records are JSON strings; "/" may be escaped.
  for (auto at = bodies.find("\\/"); at != std::string::npos; at = bodies.find("\\/", at)) bodies.replace(at, 2, "/");
  // Matches a whole JSON string, quotes included; group 1 is the address without them. The
  // iterator below points into bodies, which therefore must not change during the loop.
  static const std::regex kUrl(R"re("(https?://[^"]+\.(svg|png|jpg))")re");
  std::size_t checked = 0;
  for (auto it = std::sregex_iterator(bodies.begin(), bodies.end(), kUrl); it != std::sregex_iterator(); ++it) {
    const std::string url = (*it)[1];
    ASSERT_TRUE(url.starts_with(demo.url() + "/t/p/")) << url;
    const auto r = demo.get(url.substr(demo.url().size()));
    EXPECT_EQ(r.status, 200) << url;
    EXPECT_GT(svg_size(r.body).width, 0) << url;
    ++checked;
  }
  // Without a minimum the test would pass if the pattern matched nothing.
  EXPECT_GT(checked, 40u);
}

TEST(DemoPictures, AddressesUseThePublicUrl) {
  DemoProcess demo({"--quiet", "--public-url", "https://demo.example:9443/"});
  // The request still goes to the local port; it is the addresses in the reply that change. The
  // option's final "/" must not lead to a double slash before "t/p".
  const auto basics = json_ok(demo.get("/api/AAA/GetMovieBasics?ids=tt7100001"));
  EXPECT_TRUE(str(basics.root()[0], "pictureUrl").starts_with("https://demo.example:9443/t/p/"));
}

}  // namespace
}  // namespace quor::test
