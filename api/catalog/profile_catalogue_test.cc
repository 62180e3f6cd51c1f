/*
 * Checks the id scan on its own, then the effect of a profile's catalogue on search and title
 * answers. The fixture gives each profile its own home page reply, and a test picks the profile
 * through QUERY_STRING before calling.
 */
#include "api/catalog/profile_catalogue.h"

#include <gtest/gtest.h>

#include "api/catalog/details_title.h"
#include "api/catalog/search_answer.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;
using Ids = std::vector<std::string>;

// "att9" fails for the letter before it, "tt7x" for the one after it, and the 11-digit id for its
// length. tt1 appears twice but is listed once.
TEST(ProfilePageIds, EveryTitleIdNamedAnywhereInThePage) {
  EXPECT_EQ(profile_page_ids(R"({"List":[{"Id":"NewToDRAVE","Value":"tt3,tt1"}],"ExtentList":[
      {"Id":"CachePlaylist_Movies","Value":"[{\"Key\":\"A\",\"Value\":\"tt2,tt1,att9,tt12345678901,tt7x\"}]"}]})"),
            (Ids{"tt1", "tt2", "tt3"}));
  EXPECT_TRUE(profile_page_ids("").empty());
}

// The main profile's page lists tt1-tt4; the Kids profile's page tt1 and tt2 only; the
// Family profile's page all four.
class ProfileCatalogueTest : public CatalogTest {
 protected:
  void SetUp() override {
    CatalogTest::SetUp();
    quor::test::serve_fake_basics(up);
    const auto page = [](const char* ids) {
      return std::string(R"({"List":[{"Id":"NewToDRAVE","Value":")") + ids + R"("}]})";
    };
    up.on("/api/AAA/GetHomePage?userId=&profileId=0&language=en-US", {.body = page("tt1,tt2,tt3,tt4")});
    up.on("/api/AAA/GetHomePage?userId=&profileId=11&language=en-US", {.body = page("tt1,tt2")});
    // The same four ids in reverse order: only the set matters, so this profile stays
    // unrestricted.
    up.on("/api/AAA/GetHomePage?userId=&profileId=12&language=en-US", {.body = page("tt4,tt3,tt2,tt1")});
    up.on("/api/IMDbMultiple", {.body = R"(["tt4","tt2","tt3","tt1"])"});
    up.on("/people/search", {.status = 404});
    up.on("/api/AAA/GetMovieDetails", {.body = R"({"imDbId":"tt3","title":"Three","relatedIMDbIds":["tt1","tt4"]})"});
  }
  Setting search{"QUOR_SEARCH_SERVICE_URL", up.url() + "/people"};
};

TEST_F(ProfileCatalogueTest, AProfileWithANarrowerHomePageSeesOnlyItsOwnTitles) {
  {
    Setting query("QUERY_STRING", "profile=11");
    const ProfileCatalogue& kids = profile_catalogue();
    EXPECT_TRUE(kids.restricted);
    EXPECT_TRUE(kids.allows("tt1"));
    EXPECT_FALSE(kids.allows("tt3"));
    const SearchAnswer found = ss_answer("anything", 1);
    ASSERT_EQ(found.status, 200);
    // The search service names four titles; tt3 and tt4 are removed before the total is counted.
    EXPECT_EQ(json::get(found.doc.root(), "total")->GetInt(), 2);
    const TitleAnswer title = det_title("tt3", -1);
    EXPECT_EQ(title.status, 404);
    EXPECT_EQ(title.message, "this profile's catalogue has no title with the id tt3");
  }
  // An empty query string selects profile 0, which is also the main profile here.
  for (const char* profile : {"profile=12", "profile=0", ""}) {
    Setting query("QUERY_STRING", profile);
    EXPECT_FALSE(profile_catalogue().restricted) << profile;
    const SearchAnswer found = ss_answer("anything", 1);
    EXPECT_EQ(json::get(found.doc.root(), "total")->GetInt(), 4) << profile;
    const TitleAnswer title = det_title("tt3", -1);
    ASSERT_TRUE(title.doc) << profile;
    // Both related titles, tt1 and tt4, survive because nothing is filtered.
    EXPECT_EQ(json::get(title.doc->root(), "similar")->Size(), 2u) << profile;
  }
}
