// --scale: the same kinds of records, N times as many, the same catalogue for one seed and
// scale, with or without --chaos.
#include <gtest/gtest.h>

#include <string>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

const std::string kHome = "/api/AAA/GetHomePage?userId=&profileId=0&language=en-US";

class DemoScale : public ::testing::Test {
 protected:
  // Both demos start once for the whole suite and are shared, as the tests only read from them. A
  // test that needs another process starts its own.
  static void SetUpTestSuite() {
    plain_ = new DemoProcess({"--quiet"});
    scaled_ = new DemoProcess({"--quiet", "--scale", "3"});
  }
  // The destructor stops each process. If a start threw, its pointer is still null and delete does
  // nothing.
  static void TearDownTestSuite() {
    delete plain_;
    delete scaled_;
  }
  static inline DemoProcess* plain_ = nullptr;
  static inline DemoProcess* scaled_ = nullptr;
};

// A reply with this demo's own address taken out of its picture links.
std::string without_address(const DemoProcess& demo, const std::string& target) {
  std::string body = demo.get(target).body;
  const std::string url = demo.url();
  // Each demo has its own port, so equal catalogues still differ in their links; after this a link
  // keeps only its path. The search resumes at the same position because nothing takes the removed
  // text's place.
  for (auto at = body.find(url); at != std::string::npos; at = body.find(url, at)) body.replace(at, url.size(), "");
  return body;
}

TEST_F(DemoScale, EveryCountAndTheLargestListGrowsByTheScale) {
  // The documents stay in named variables because c1, c3, l1 and l3 refer into them.
  const auto one = json_ok(plain_->get("/_demo/info")), three = json_ok(scaled_->get("/_demo/info"));
  const auto& c1 = *json::get(one.root(), "counts");
  const auto& c3 = *json::get(three.root(), "counts");
  for (const char* count : {"movies", "series", "people", "collections", "lists"})
    EXPECT_EQ(json::get(c3, count)->GetInt(), 3 * json::get(c1, count)->GetInt()) << count;
  // Fixes the base count, which makes 3 x 420 = 1260 movies at scale 3, the number the chaos test
  // looks for.
  EXPECT_EQ(json::get(c1, "movies")->GetInt(), 420);
  EXPECT_EQ(json::get(three.root(), "scale")->GetInt(), 3);

  const auto& l1 = *json::get(one.root(), "largestList");
  const auto& l3 = *json::get(three.root(), "largestList");
  EXPECT_EQ(json::get(l3, "titles")->GetInt(), 3 * json::get(l1, "titles")->GetInt());
  // The list named is on the home page at that length, and its last title has basics.
  ASSERT_EQ(str(l3, "kind"), "production");
  const auto home = json_ok(scaled_->get(kHome));
  std::string ids;
  for (const auto& e : json::get(home.root(), "ExtentList")->GetArray())
    if (str(e, "Id") == "CachePlaylist_Production") {
      // The entry's Value is JSON text of its own, a list of Key and Value pairs, where the inner
      // Value holds the comma-joined title ids.
      const auto playlists = json::Doc::parse(str(e, "Value"));
      ASSERT_TRUE(playlists);
      for (const auto& p : playlists->root().GetArray())
        if (str(p, "Key") == str(l3, "name")) ids = str(p, "Value");
    }
  const auto list = split_commas(ids);
  ASSERT_EQ(static_cast<int>(list.size()), json::get(l3, "titles")->GetInt());
  EXPECT_EQ(json_ok(scaled_->get("/api/AAA/GetMovieBasics?ids=" + list.back())).root().Size(), 1u);
}

TEST_F(DemoScale, OneSeedAndScaleAlwaysGiveTheSameCatalogue) {
  // Started with the same arguments as scaled_, so the replies compared below may differ only in
  // their address.
  const DemoProcess again({"--quiet", "--scale", "3"});
  EXPECT_EQ(without_address(again, kHome), without_address(*scaled_, kHome));
  const std::string person = "/api/AAA/GetPeopleDetail?id=nm7300950";  // one only scale 3 has
  EXPECT_EQ(again.get(person).status, 200);
  EXPECT_EQ(plain_->get(person).status, 404);
  EXPECT_EQ(without_address(again, person), without_address(*scaled_, person));
}

TEST_F(DemoScale, ScaleCombinesWithChaos) {
  const DemoProcess chaos({"--quiet", "--scale", "3", "--chaos", "5"});
  // Chaos must leave the scaled counts alone: 1260 movies is still 3 x 420.
  EXPECT_NE(chaos.output().find("chaos 5, scale 3: 1260 movies, 252 series"), std::string::npos) << chaos.output();
  const auto info = json_ok(chaos.get("/_demo/info"));
  EXPECT_EQ(json::get(*json::get(info.root(), "counts"), "people")->GetInt(), 960);
  const std::string home = chaos.get(kHome).body;
  for (const char* playlist : {"Everything at once", "Movie Night 3.1"})
    EXPECT_NE(home.find(playlist), std::string::npos) << playlist;
}

}  // namespace
}  // namespace quor::test
