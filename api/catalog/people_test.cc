/*
 * Checks name resolution, the person model, the picture rule and the error statuses of the answer.
 * The resolve and answer tests run against the fixture's upstream `up`, with canned replies per
 * path and a record of the requests made. The model tests call pp_model directly on parsed
 * literals, mostly without basics or availability. Setting objects supply the configuration each
 * test depends on.
 */
#include "api/catalog/people.h"

#include <gtest/gtest.h>

#include "api/catalog/people_answer.h"
#include "api/core/files.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;

namespace {

// The text must be valid JSON, as the parse result is dereferenced unchecked.
json::Doc parse(const std::string& text) { return std::move(*json::Doc::parse(text)); }

// A JSON array of n distinct title ids counting from tt101: related(2) gives ["tt101","tt102"].
std::string related(int n) {
  std::string out = "[";
  for (int i = 1; i <= n; ++i) out += (i > 1 ? ",\"tt" : "\"tt") + std::to_string(100 + i) + "\"";
  return out + "]";
}

}  // namespace

class PeopleResolve : public CatalogTest {
 protected:
  // Initialised after the CatalogTest base, so `up` already has its address here.
  Setting search{"QUOR_SEARCH_SERVICE_URL", up.url() + "/people"};
};

TEST_F(PeopleResolve, IdsComeBackUnchangedWithoutARequest) {
  for (const char* id : {"nm1234567", "138"}) {
    const auto r = pp_resolve(id);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->id, id);
    EXPECT_EQ(r->how, PersonHow::Given);
  }
  EXPECT_TRUE(up.requests().empty());
  // Three characters, one below the minimum of four.
  EXPECT_FALSE(pp_nm_ok("nm1"));
  // Twelve digits, one above the limit of eleven.
  EXPECT_FALSE(pp_num_ok("123456789012"));
  EXPECT_FALSE(pp_resolve(""));
}

TEST_F(PeopleResolve, AsksTheSearchServiceWithTheNameEncodedAndCachesTheAnswer) {
  up.on("/people/search", {.body = R"({"nconst":"nm0000151"})"});
  const auto r = pp_resolve("Zo\xC3\xAB Saldana");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "nm0000151");
  EXPECT_EQ(r->how, PersonHow::Search);
  // Each UTF-8 byte of the name is encoded separately, and the blank becomes %20 rather than a
  // plus sign.
  EXPECT_EQ(up.requests().at(0).query, "q=Zo%C3%AB%20Saldana&take=1");
  EXPECT_EQ(quor::test::unsealed(pp_name_cache_path("Zo\xC3\xAB Saldana")), "search:nm0000151");
  // The second call must come from the name cache: it still reports Search because of the stored
  // tag, and the request count stays at one.
  EXPECT_EQ(pp_resolve("Zo\xC3\xAB Saldana")->how, PersonHow::Search);
  EXPECT_EQ(up.count("/people/search"), 1u);
}

TEST_F(PeopleResolve, FallsBackToThePopularList) {
  ASSERT_EQ(quor_write_file_atomic(pp_name_cache_path("Ann Lee"), "search:bogus"), 0);
  // The id inside is valid, but the array around it makes the search reply unusable and forces the
  // fallback.
  up.on("/people/search", {.body = R"([{"nconst":"nm0000151"}])"});
  // One of the four entries qualifies: the others have id 0, an empty name or no id. The one kept
  // uses the capitalised spellings and a string id.
  up.on("/api/AAA/GetPeoplePopular",
        {.body = R"([{"name":"Ann Lee","id":0},{"Name":"ANN LEE","ID":"42"},{"name":"","id":7},{"name":"Bo"}])"});
  const auto r = pp_resolve("ann lee");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->id, "42");
  EXPECT_EQ(r->how, PersonHow::Popular);
  // The stored list is normalised to lower-case keys and a numeric id, with the name's own case
  // kept.
  EXPECT_EQ(quor::test::unsealed(pp_popular_path()), R"([{"name":"ANN LEE","id":42}])");
  EXPECT_FALSE(pp_resolve("Nobody"));
}

TEST_F(PeopleResolve, AnUnusablePopularListIsNotStored) {
  up.on("/api/AAA/GetPeoplePopular", {.body = R"([{"name":"X","id":0}])"});
  EXPECT_FALSE(pp_resolve("X"));
  EXPECT_FALSE(quor_read_file(pp_popular_path()));
}

// Fifty titles at 24 a page make three pages, and the last covers entries 49 and 50, which are
// tt149 and tt150. The odd field values exercise the lenient readings: "17x" gives 17 and "12.5kg"
// gives 12.5.
TEST(PeopleModel, PagesTheFilmographyAndReadsTheRecord) {
  Setting size("QUOR_PEOPLE_PAGE_SIZE", "24");
  // With an https upstream no plain http picture is accepted, so of the three pictures the http
  // one is dropped along with the repeated profile.
  Setting base("QUOR_DPIMDB_URL", "https://dpimdb.example");
  const json::Doc record = parse(R"({"Name":"Ann","IMDbId":"nm0000001","ID":"17x","homepage":"http://ann.example",
      "deathday":"","birthday":"1970-01-01","popularity":"12.5kg","profileUrl":"https://img/p.jpg",
      "pictures":[{"url":"https://img/p.jpg"},{"Url":"http://img/x.jpg"},{"url":"https://img/1.jpg"}],
      "relatedIMDbIds":)" + related(50) +
                                 "}");
  const json::Doc basics = parse(R"([{"imDbId":"tt149","title":"A"},{"imDbId":"tt150","title":"B"}])");
  const json::Doc m = pp_model(record.root(), &basics.root(), 3, nullptr);
  const json::Value& r = m.root();
  EXPECT_EQ(json::get_str(r, "name"), "Ann");
  EXPECT_EQ(json::get(r, "id")->GetInt(), 17);
  EXPECT_TRUE(json::get(r, "homepage")->IsNull());
  EXPECT_TRUE(json::get(r, "deathday")->IsNull());
  EXPECT_FALSE(json::get(r, "deceased")->GetBool());
  EXPECT_EQ(json::get(r, "popularity")->GetDouble(), 12.5);
  // The writer escapes slashes, hence \/ in the expected text.
  EXPECT_EQ(*json::write(*json::get(r, "stills")), R"(["https:\/\/img\/1.jpg"])");
  EXPECT_EQ(json::get(r, "pageFrom")->GetInt(), 49);
  EXPECT_EQ(json::get(r, "pageTo")->GetInt(), 50);
  EXPECT_EQ(json::get(r, "pages")->GetInt(), 3);
  EXPECT_EQ(json::get(r, "filmographyTotal")->GetInt(), 50);
  EXPECT_EQ(json::get(r, "cards")->Size(), 2u);
  // Pages past either end are clamped: 9 becomes 3, and 0 on the next line becomes 1. The
  // temporary model lives until the end of the statement, so the pointer from get stays valid.
  EXPECT_EQ(json::get(pp_model(record.root(), nullptr, 9, nullptr).root(), "page")->GetInt(), 3);
  EXPECT_EQ(json::get(pp_model(record.root(), nullptr, 0, nullptr).root(), "page")->GetInt(), 1);

  // A null record gives each member its empty form, and the exact text also pins the order of the
  // members.
  const json::Doc blank = pp_model(json::Value(), nullptr, 1, nullptr);
  EXPECT_EQ(*json::write(blank.root()),
            R"({"ok":true,"name":"","imdb":"","id":0,"biography":"","birthday":null,"deathday":null,)"
            R"("placeOfBirth":null,"knownForDepartment":null,"homepage":null,"profile":null,"popularity":0.0,)"
            R"("deceased":false,"stills":[],"filmography":[],"filmographyTotal":0,"cards":[],"page":1,)"
            R"("pageSize":24,"pages":1,"pageFrom":0,"pageTo":0})");
}

// A popularity strtod reads as not finite still gives a model that can be written.
TEST(PeopleModel, NonFinitePopularityIsWrittenAsNull) {
  // "1e999" is a well-formed number too large for a double, which strtod turns into infinity.
  for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
    const json::Doc record = parse(std::string(R"({"name":"Ann","popularity":")") + text + "\"}");
    const auto written = json::write(pp_model(record.root(), nullptr, 1, nullptr).root());
    ASSERT_TRUE(written) << text;
    EXPECT_NE(written->find("\"popularity\":null"), std::string::npos) << text;
  }
}

// Both inputs exceed their limits, with 450 titles and 10 pictures, so the caps decide the sizes
// and not the data.
TEST(PeopleModel, KeepsAtMost400FilmsAnd8Stills) {
  std::string pictures = "[";
  for (int i = 0; i < 10; ++i)
    pictures += (i ? ",{\"url\":\"https://i/" : "{\"url\":\"https://i/") + std::to_string(i) + "\"}";
  const json::Doc record = parse(R"({"relatedIMDbIds":)" + related(450) + R"(,"pictures":)" + pictures + "]}");
  EXPECT_EQ(filmography(record.root()).size(), 400u);
  const json::Doc m = pp_model(record.root(), nullptr, 1, nullptr);
  EXPECT_EQ(json::get(m.root(), "stills")->Size(), 8u);
}

// Pictures over plain http are taken only from the configured upstream's own origin.
TEST(PeoplePictures, HttpOnlyFromTheUpstreamOrigin) {
  // The trailing slash is not part of the origin, so it does not disturb the match.
  Setting base("QUOR_DPIMDB_URL", "http://127.0.0.1:8155/");
  EXPECT_TRUE(pp_picture_ok("https://image.example/a.jpg"));
  EXPECT_TRUE(pp_picture_ok("http://127.0.0.1:8155/img/a.jpg"));
  EXPECT_FALSE(pp_picture_ok("http://127.0.0.1:8156/img/a.jpg"));
  // The origin runs up to the first slash after the scheme, so this longer host differs from the
  // upstream's.
  EXPECT_FALSE(pp_picture_ok("http://127.0.0.1:8155.evil.example/a.jpg"));
  EXPECT_FALSE(pp_picture_ok("http://evil.example/a.jpg"));
  EXPECT_FALSE(pp_picture_ok("javascript:alert(1)"));
  Setting secure("QUOR_DPIMDB_URL", "https://dpimdb.example");
  // Same host, but the upstream's origin is https, so its plain http form is refused.
  EXPECT_FALSE(pp_picture_ok("http://dpimdb.example/a.jpg"));
}

class PeopleAnswer : public CatalogTest {};

TEST_F(PeopleAnswer, UnknownPeopleAre404) {
  // An empty popular list leaves the name unresolved, so the 404 comes from pp_resolve and not
  // from the record fetch.
  up.on("/api/AAA/GetPeoplePopular", {.body = "[]"});
  Setting search("QUOR_SEARCH_SERVICE_URL", up.url());
  EXPECT_EQ(pp_answer("Nobody At All", 1).status, 404);
  up.on("/api/AAA/GetPeopleDetail", {.status = 404});
  EXPECT_EQ(pp_answer("nm0000009", 1).status, 404);
  up.on("/api/AAA/GetPeopleDetail", {.status = 500});
  // Another id means another cache key, so the earlier 404 reply cannot answer this request.
  EXPECT_EQ(pp_answer("nm0000008", 1).status, 502);
}
