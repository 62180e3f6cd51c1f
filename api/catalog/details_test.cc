/*
 * Checks the title model, the choice of a record, the text and integer rules and the cached fetch.
 * The model tests feed JSON text through det_model and compare single members as written JSON, so
 * expected strings carry their quotes and the writer's escapes, such as "\/" for a slash. The
 * fetch tests run on a catalogue fixture whose `up` object supplies the replies and records the
 * requests. They look at the cache file itself as well as at the reply.
 */
#include "api/catalog/details.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "api/catalog/details_build.h"
#include "api/catalog/details_test_util.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::keys_of;
using quor::test::member_text;
using quor::test::parse_json;

namespace {

// The model of a record given as JSON text, with an optional `basics` text.
json::Doc model_of(std::string_view record, std::string_view basics = "null", std::string_view country = "US",
                   const avail_sets* sets = nullptr) {
  // Both documents are destroyed on return while the model is read afterwards, so the model must
  // not refer to their memory. The default `basics` is a JSON null value, not a null pointer;
  // base_build has to accept both.
  const json::Doc r = parse_json(record);
  const json::Doc b = parse_json(basics);
  return det_model(&r.root(), &b.root(), country, sets);
}

std::string member(std::string_view record, std::string_view key) { return member_text(model_of(record).root(), key); }

// Gives a JSON array of consecutive ids: ids_of(3, 100) is ["tt100","tt101","tt102"].
std::string ids_of(int count, int first) {
  std::string out = "[";
  for (int i = 0; i < count; ++i) out += (i ? ",\"tt" : "\"tt") + std::to_string(first + i) + "\"";
  return out + "]";
}

}  // namespace

TEST(TitleModel, MembersInOrderWithPosterAndCountryOnlyWhenGiven) {
  const json::Doc full = model_of(R"({"imDbId":"tt1","title":"A","posterUrl":"p"})");
  // The key order is part of what is checked, so a new or moved member in base_build has to be
  // changed here too.
  EXPECT_EQ(keys_of(full.root()),
            "ok,imdb,title,titleType,originalTitle,isTVShow,year,endYear,runtime,poster,backdrop,tagline,directors,"
            "plot,logo,headline,plotShort,trailerUrl,playEnabled,playable,providers,country,ratings,spec,cast,writers,"
            "gallery,similar,similarTitle,collection,genreList,genres,genresText,info,omdb");
  // An empty "posterUrl" counts as missing and drops "poster", while "backdrop" stays as "". The
  // number 1 is not a JSON true, so isTVShow is false.
  const json::Doc r = parse_json(R"({"posterUrl":"","isTVShow":1})");
  const json::Doc bare = det_model(&r.root(), nullptr, std::nullopt, nullptr);
  EXPECT_EQ(member_text(bare.root(), "poster"), "(absent)");
  EXPECT_EQ(member_text(bare.root(), "country"), "(absent)");
  EXPECT_EQ(member_text(bare.root(), "backdrop"), R"("")");
  EXPECT_EQ(member_text(bare.root(), "isTVShow"), "false");
  EXPECT_EQ(member_text(bare.root(), "similarTitle"), "\"Similar to \u2013 \"");
  // The array goes to det_model as it is, without det_pick, and an array is not a record; the
  // result is an empty object, without even "ok".
  EXPECT_EQ(json::write(model_of("[1]").root()).value(), "{}");
}

TEST(TitleModel, ShortPlotAndHeadline) {
  // The stop in "Eleven ch." is at byte 9, before the search starts at 12, so the text stays
  // whole. The Japanese plot has no "." and is cut at its own full stop. In the last case the
  // tagline replaces the headline but leaves the short plot as it was.
  const struct {
    const char* plot;
    const char* tagline;
    const char* plot_short;
    const char* headline;
  } cases[] = {
      {"Dr. No meets the spy. Then more.", "", "Dr. No meets the spy", "Dr. No meets the spy"},
      {"Eleven ch.", "", "Eleven ch.", "Eleven ch."},
      {"\u6D77\u8FBA\u306E\u753A\u3002\u305D\u3057\u3066", "", "\u6D77\u8FBA\u306E\u753A", "\u6D77\u8FBA\u306E\u753A"},
      {"A long opening sentence. Second.", "", "A long opening sentence", "A long opening sentence"},
      {"A long opening sentence. Second.", "Go.", "A long opening sentence", "Go."},
  };
  for (const auto& c : cases) {
    // The record is built member by member, so the plots need no JSON escaping in the table.
    json::Doc d;
    json::Value& r = d.set_object();
    json::add(r, "plot", c.plot, d.alloc());
    json::add(r, "tagLine", c.tagline, d.alloc());
    const json::Doc m = det_model(&d.root(), nullptr, "US", nullptr);
    // The expected text goes through the same writer as the model, so both sides escape non-ASCII
    // characters alike.
    EXPECT_EQ(member_text(m.root(), "plotShort"), json::write(d.str(c.plot_short)).value()) << c.plot;
    EXPECT_EQ(member_text(m.root(), "headline"), json::write(d.str(c.headline)).value()) << c.plot;
  }
}

TEST(TitleModel, LogoAndTrailer) {
  EXPECT_EQ(member(R"({"logoBase64":"/9j/AAA"})", "logo"), R"("data:image\/jpeg;base64,\/9j\/AAA")");
  EXPECT_EQ(member(R"({"logoBase64":"iVBORw0"})", "logo"), R"("data:image\/png;base64,iVBORw0")");
  // A prefix that is neither of the two known ones gives null, not a missing member.
  EXPECT_EQ(member(R"({"logoBase64":"R0lGODlh"})", "logo"), "null");

  // In the first case the Vimeo trailer is skipped for its site, and the lower-case "trailer"
  // under capitalised keys still beats the earlier teaser. With two teasers the first is used. A
  // trailer without a key is passed over and a clip is never a substitute, so the third case gives
  // null.
  const struct {
    const char* videos;
    const char* url;
  } cases[] = {
      {R"([{"site":"YouTube","type":"Teaser","key":"T"},{"site":"Vimeo","type":"Trailer","key":"V"},
           {"Site":"youtube","Type":"trailer","Key":"Y"}])",
       R"("https:\/\/www.youtube.com\/watch?v=Y")"},
      {R"([{"site":"YouTube","type":"Teaser","key":"A"},{"site":"YouTube","type":"Teaser","key":"B"}])",
       R"("https:\/\/www.youtube.com\/watch?v=A")"},
      {R"([{"site":"YouTube","type":"Trailer"},{"site":"YouTube","type":"Clip","key":"C"}])", "null"},
      // A key is one query value: it cannot add parameters or leave the page's address.
      {R"([{"site":"YouTube","type":"Trailer","key":"x&autoplay=1#\"<"}])",
       R"("https:\/\/www.youtube.com\/watch?v=x%26autoplay%3D1%23%22%3C")"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(member(std::string(R"({"videos":)") + c.videos + "}", "trailerUrl"), c.url) << c.videos;
}

TEST(TitleModel, ProvidersForTheCountryOnceEach) {
  const json::Doc m = model_of(R"({"watchProviders":[
      {"countryCode":"US","providerId":"8","providerName":"Flix","myProperty":"l","watchType":"flatrate","displayPriority":"2"},
      {"countryCode":"GB","providerId":"9","providerName":"Other"},
      {"countryCode":"us","providerId":"8","providerName":"Flix again"},
      {"countryCode":"US","providerName":"No id"},{"countryCode":"US","providerName":"No id either"},
      {"countryCode":"US"},"x"]})",
                               "null", "us");
  // Two of the seven elements remain. The second is for another country, the third repeats id "8",
  // the fifth repeats the empty id of the fourth, the sixth has neither id nor name, and the last
  // is not an object. The country was asked as "us" and matches "US", and the priority "2" comes
  // out as a number.
  EXPECT_EQ(member_text(m.root(), "providers"),
            R"([{"id":"8","name":"Flix","logo":"l","type":"flatrate","priority":2},)"
            R"({"id":"","name":"No id","logo":"","type":"","priority":0}])");
}

TEST(TitleModel, CastWritersAndInfoRows) {
  const json::Doc m = model_of(R"({"title":"T","originalTitle":"T","runtimeMinutes":148,"directors":"Z",
      "casts":[{"name":"X","characterOrRole":"Writer","idOrName":"nm1"},{"name":"Y","characterOrRole":"Hero","poster":"y.jpg"},
               {"name":"Z","characterOrRole":"director","idOrName":"Z"},{"name":"X","characterOrRole":"writer"},
               {"name":"Y","characterOrRole":"Hero"},{"name":"Xavier","characterOrRole":"Writer"},{"name":""},7]})");
  // Z stands third in the list but comes first as the director. Y's second entry has the same role
  // and is dropped, so the photo of the first one stays.
  EXPECT_EQ(member_text(m.root(), "cast"),
            R"([{"name":"Z","id":"Z","photo":"","character":"director","director":true},)"
            R"({"name":"Y","id":"","photo":"y.jpg","character":"Hero","director":false}])");
  // X is a writer twice, spelled "Writer" and "writer", and appears once. Xavier is kept although
  // the name begins with X, because whole names are compared.
  EXPECT_EQ(member_text(m.root(), "writers"), R"(["X","Xavier"])");
  // No row for the original title, which equals the title, and none for genres or release date,
  // which the record lacks. "Directors" comes from the record's own text, not from the cast list.
  EXPECT_EQ(
      member_text(m.root(), "info"),
      R"([{"key":"Directors","value":"Z"},{"key":"Writers","value":"X, Xavier"},{"key":"Runtime","value":"148 min"}])");

  // "extension1" is a string that itself holds JSON; the release date and the true "omdb" member
  // both come from it.
  const json::Doc other = model_of(R"({"title":"T","originalTitle":"O","genres":"Drama, ,Crime",
      "extension1":"{\"Released\":\"01 Jan 2000\"}"})");
  EXPECT_EQ(member_text(other.root(), "info"),
            R"([{"key":"Original title","value":"O"},{"key":"Genres","value":"Drama, Crime"},)"
            R"({"key":"Released","value":"01 Jan 2000"}])");
  EXPECT_EQ(member_text(other.root(), "genreList"), R"(["Drama","Crime"])");
  // The raw text keeps its blank item, while the list and the info row above have dropped it.
  EXPECT_EQ(member_text(other.root(), "genres"), R"("Drama, ,Crime")");
  EXPECT_EQ(member_text(other.root(), "omdb"), "true");
}

TEST(TitleModel, GenresFromAnObjectBasicsFirst) {
  // The empty string and the number are skipped, but two names remain, so the record's "Drama" is
  // not used.
  const json::Doc m = model_of(R"({"genres":"Drama"})", R"({"genres":["Sci-Fi","",3,"Action"]})");
  EXPECT_EQ(member_text(m.root(), "genreList"), R"(["Sci-Fi","Action"])");
  EXPECT_EQ(member_text(m.root(), "genresText"), R"("Sci-Fi, Action")");
}

TEST(TitleModel, GalleryTakesSixLandscapePictures) {
  // The first two elements must not take a place: 500 is less than 750, and missing sizes read as
  // 0 by 0.
  std::string pictures = R"([{"url":"portrait","width":500,"height":750},{"url":"nosize"},)";
  // Seven landscape pictures are offered so that the limit of six is what leaves out "l7". The
  // width is a string here to show that it is read as a number.
  for (int i = 1; i <= 7; ++i) pictures += R"({"url":"l)" + std::to_string(i) + R"(","width":"1920","height":1080},)";
  // This element closes the array after the trailing comma. The loop has already stopped at six
  // pictures when it would be reached.
  pictures += R"({"url":"","width":2,"height":1}])";
  const json::Doc m = model_of(R"({"pictures":)" + pictures + "}");
  const json::Value* gallery = json::get(m.root(), "gallery");
  ASSERT_TRUE(gallery && gallery->IsArray());
  ASSERT_EQ(gallery->Size(), 6u);
  EXPECT_EQ(json::write((*gallery)[0]).value(), R"({"url":"l1","width":1920,"height":1080,"language":""})");
  EXPECT_EQ(member_text((*gallery)[5], "url"), R"("l6")");
}

TEST(TitleModel, SimilarAndCollectionCardsFromTheBasicsArray) {
  const avail_sets sets = [] {
    avail_sets s;
    s.quor_ids = {"tt2"};
    s.loaded = true;
    return s;
  }();
  const json::Doc m = model_of(
      R"({"imDbId":"tt1","relatedIMDbIds":["tt2","nm5",7,"tt2","tt3"],
          "collection":{"name":"Saga","poster":"cp","imDbs":["tt3"]}})",
      R"([{"imDbId":"tt2","title":"Two","posterUrl":"","pictureUrl":"wide2"},{"imDbId":"tt3","title":"Three","posterUrl":"p3"}])",
      "US", &sets);
  const json::Value& similar = *json::get(m.root(), "similar");
  // "nm5" is not a title id and 7 is not a string, which leaves tt2 twice and tt3.
  ASSERT_EQ(similar.Size(), 3u);
  EXPECT_EQ(json::write(similar[0]).value(), json::write(similar[1]).value());
  // The card's poster falls back to the picture; "posterUrl" keeps the basics' own (empty).
  EXPECT_EQ(member_text(similar[0], "poster"), R"("wide2")");
  EXPECT_EQ(member_text(similar[0], "inDraveQuor"), "true");
  // The text from the last comma on is the last key, which shows that "posterUrl" was removed and
  // added again at the end.
  EXPECT_EQ(keys_of(similar[0]).substr(keys_of(similar[0]).rfind(',')), ",posterUrl");
  EXPECT_EQ(member_text(similar[0], "posterUrl"), R"("")");
  EXPECT_EQ(member_text(similar[2], "posterUrl"), R"("p3")");
  const json::Value& collection = *json::get(m.root(), "collection");
  EXPECT_EQ(keys_of(collection), "name,poster,backdrop,items");
  EXPECT_EQ(member_text((*json::get(collection, "items"))[0], "title"), R"("Three")");
  // A collection that is not an object gives null, so the key is still there.
  EXPECT_EQ(member(R"({"collection":[]})", "collection"), "null");
}

TEST(TitleModel, OneRelatedIdInAnArrayBasicsIsACardNotTheRatings) {
  // With one related id the details service answers an object; the basics fetch always
  // answers an array, so the page's own ratings and genres never come from that card.
  const json::Doc m = model_of(R"({"imDbId":"tt1","genres":"Drama","imDbRating":7.1,"relatedIMDbIds":["tt2"]})",
                               R"([{"imDbId":"tt2","genres":["Horror"],"ratings":{"Internet Movie Database":0.2}}])");
  // The record's 7.1 out of ten is shown as 0.71; 0.2 here would mean that the card's ratings had
  // been taken.
  EXPECT_EQ(member_text(*json::get(m.root(), "ratings"), "imdb"), "0.71");
  EXPECT_EQ(member_text(m.root(), "genreList"), R"(["Drama"])");
  EXPECT_EQ(json::get(m.root(), "similar")->Size(), 1u);
}

TEST(DetailRecord, PickSeriesTestAndCardIds) {
  const json::Doc list = parse_json(R"([1,{"imDbId":"tt9"},{"IMDbId":"tt8"},{"imDbId":null,"IMDbId":"tt7"}])");
  // The record at index 3 has a null under the first spelling, so its id has to be read from the
  // second.
  EXPECT_EQ(det_pick(&list.root(), "tt7"), &list.root()[3]);
  // An unknown id falls back to the first object, which is at index 1 because the element before
  // it is a number.
  EXPECT_EQ(det_pick(&list.root(), "tt5"), &list.root()[1]);
  EXPECT_EQ(det_pick(&list.root(), std::nullopt), &list.root()[1]);
  const json::Doc none = parse_json(R"([1,"x"])");
  EXPECT_EQ(det_pick(&none.root(), "tt1"), nullptr);
  EXPECT_EQ(det_pick(nullptr, "tt1"), nullptr);

  // The type must begin with a lower-case "tv", and the flag must be a JSON true: "TV" and 1 both
  // fail, while a true flag wins over the type "movie".
  const struct {
    const char* record;
    bool tv;
  } series[] = {{R"({"titleType":"tvMiniSeries"})", true},
                {R"({"titleType":"TV"})", false},
                {R"({"isTVShow":true,"titleType":"movie"})", true},
                {R"({"isTVShow":1})", false}};
  for (const auto& c : series) {
    const json::Doc r = parse_json(c.record);
    EXPECT_EQ(det_is_tv(&r.root()), c.tv) << c.record;
  }

  const json::Doc many =
      parse_json(R"({"relatedIMDbIds":)" + ids_of(50, 100) + R"(,"collection":{"imDbs":["tt1","tt2","tt3"]}})");
  // Every card the page draws gets its basics: all related titles and the whole collection.
  const std::string ids = det_card_ids(&many.root());
  // There is one comma fewer than ids: 50 related and 3 in the collection make 53.
  EXPECT_EQ(std::count(ids.begin(), ids.end(), ',') + 1, 53);
  EXPECT_TRUE(ids.ends_with(",tt149,tt1,tt2,tt3"));
  // Eight-digit ids come back whole: the list is not cut to a path length.
  const json::Doc eight = parse_json(R"({"relatedIMDbIds":[],"collection":{"imDbs":)" + ids_of(60, 10000001) + "}}");
  EXPECT_TRUE(det_card_ids(&eight.root()).ends_with(",tt10000060"));
  // Each id is 10 bytes, and with its comma 11; the last has no comma, so 60 ids take 659 bytes.
  EXPECT_EQ(det_card_ids(&eight.root()).size(), 60u * 11 - 1);
  const json::Doc mixed =
      parse_json(R"({"RelatedIMDbIds":["tt1","nm2","tt","tt12345678901",3],"collection":{"ImDbs":["tt4"]}})");
  // Only "tt1" passes among the related ones: "nm2" has another prefix, "tt" has no digits, eleven
  // digits are too many and 3 is not a string. The capitalised spellings are read as well.
  EXPECT_EQ(det_card_ids(&mixed.root()), "tt1,tt4");
}

TEST(DetailText, IntegerRuleAndUtf8Cut) {
  const json::Doc r = parse_json(R"({"a":" -12","b":"12x","c":1.5,"d":4294967297,"e":"","f":true,"g":"+7"})");
  // "d" is 2 to the power 32 plus 1 and keeps its low 32 bits, 1. "b" has a letter after the
  // digits, "c" is a fraction and "f" a boolean, so they give 0, as does "h", which is missing.
  const struct {
    const char* key;
    int value;
  } cases[] = {{"a", -12}, {"b", 0}, {"c", 0}, {"d", 1}, {"e", 0}, {"f", 0}, {"g", 7}, {"h", 0}};
  for (const auto& c : cases) EXPECT_EQ(det_int(r.root(), c.key, "none"), c.value) << c.key;
  // The accented letter takes two bytes, so a limit of 3 would split it and it is dropped whole; a
  // limit of 4 holds it. The euro sign below takes three bytes and does not fit in the two that
  // are left.
  EXPECT_EQ(utf8_cut("ab\u00e9", 3), "ab");
  EXPECT_EQ(utf8_cut("ab\u00e9", 4), "ab\u00e9");
  EXPECT_EQ(utf8_cut("a\u20ac", 3), "a");
}

class DetailFetch : public quor::test::CatalogTest {};

TEST_F(DetailFetch, CachedUnderTheTitleTtlAndEncoded) {
  quor::test::Setting ttl{"QUOR_TITLE_TTL", "100"};
  up.on("/api/AAA/GetMovieDetails", {.body = R"({"imDbId":"tt1"})"});
  const QuorCacheReply first = det_fetch_details("tt1");
  EXPECT_EQ(first.status, 200);
  EXPECT_FALSE(first.from_cache);
  // The file name is derived from the path with its query, so each set of ids has a file of its
  // own.
  EXPECT_TRUE(std::filesystem::exists(quor_cache_path("detail", "/api/AAA/GetMovieDetails?ids=tt1")));
  const QuorCacheReply second = det_fetch_details("tt1");
  EXPECT_TRUE(second.from_cache);
  EXPECT_EQ(second.body, first.body);
  // The second reply came from the file, so the service was asked once.
  EXPECT_EQ(up.count("/api/AAA/GetMovieDetails"), 1u);

  // Only the request is examined here. The comma stays as the separator, while "&" and "=" are
  // encoded, so the service sees a single "ids" parameter.
  det_fetch_details("tt2,tt3&x=1");
  EXPECT_EQ(up.requests().back().target, "/api/AAA/GetMovieDetails?ids=tt2,tt3%26x%3D1");

  up.on("/api/AAA/GetMovieDetails?ids=tt4", {.status = 503, .body = "busy"});
  const QuorCacheReply failed = det_fetch_details("tt4");
  // The service's own status is passed on, unlike a 200 without a record, which becomes 502.
  EXPECT_EQ(failed.status, 503);
  EXPECT_FALSE(std::filesystem::exists(quor_cache_path("detail", "/api/AAA/GetMovieDetails?ids=tt4")));
}

// A 200 without the title's record ({}, [{}], a record of another title) is not kept for
// the title's hour, nor drawn as an empty title: it is the service's failure (502), and a
// file an older build kept is not read.
TEST_F(DetailFetch, RepliesWithoutTheTitlesRecordAreNeitherKeptNorRead) {
  const std::string file = quor_cache_path("detail", "/api/AAA/GetMovieDetails?ids=tt7");
  // The record of tt8 has a title and is still refused, because its id is not the one asked for.
  for (const char* body : {"{}", "[{}]", "[1]", "[]", R"({"imDbId":"tt8","title":"Other"})", R"([{"imDbId":""}])"}) {
    up.on("/api/AAA/GetMovieDetails", {.body = body});
    const QuorCacheReply reply = det_fetch_details("tt7");
    EXPECT_EQ(reply.status, 502) << body;
    EXPECT_FALSE(std::filesystem::exists(file)) << body;
    // The refused body is written straight into the cache file, then the service is given a good
    // reply. A result that is not from the cache shows that the file was there and was passed
    // over.
    ASSERT_EQ(quor_write_file_atomic(file, body), 0);
    up.on("/api/AAA/GetMovieDetails", {.body = R"({"imDbId":"tt7","title":"Seven"})"});
    const QuorCacheReply again = det_fetch_details("tt7");
    EXPECT_EQ(again.status, 200) << body;
    EXPECT_FALSE(again.from_cache) << body;
    // The good reply has been cached by now; left in place, it would answer the first fetch of the
    // next round.
    std::filesystem::remove(file);
  }
  // One record has an id and no title, one a title and no id, and the array needs just one object
  // with an id that was asked for, even after an element that is not an object.
  for (const char* whole : {R"({"imDbId":"tt7"})", R"({"title":"Seven"})", R"([1,{"IMDbId":"tt9"},{"imDbId":"tt7"}])"})
    EXPECT_TRUE(det_reply_whole(json::Doc::parse(whole)->root(), "tt9,tt7")) << whole;
}
