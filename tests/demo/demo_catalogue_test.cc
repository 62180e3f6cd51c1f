// The catalogue service's replies, in the shapes the catalogue readers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

// Checks the demo's catalogue over HTTP: home page, title and person records, sorting, search and
// seeding. The fixture gives a test its own running demo, takes sample ids from /_demo/info and
// feeds them to the record calls, so the tests need not know which title has a logo or a
// collection. Replies are parsed into a json::Doc, and the values read from it point into it, so a
// test keeps the Doc in a local for as long as it uses them. The seed test stands apart from the
// fixture because it compares three demos.
const std::string kHome = "/api/AAA/GetHomePage?userId=&profileId=0&language=en-US";

// GoogleTest builds a new fixture for each test, so the demo is started before the test body and
// shared with no other test.
class DemoCatalogue : public ::testing::Test {
 protected:
  DemoProcess demo{{"--quiet"}};

  json::Doc info() { return json_ok(demo.get("/_demo/info")); }
  // Asks the demo again on each call. The parsed reply is a temporary that lives to the end of the
  // expression, and the result is a string of its own, so nothing points into the reply
  // afterwards.
  std::string sample(std::string_view name) { return str(*json::get(info().root(), "samples"), name); }
  // One id gives a single object and several, parted by commas, give an array, so callers must
  // read the root to suit what they asked for.
  json::Doc details(const std::string& ids) { return json_ok(demo.get("/api/AAA/GetMovieDetails?ids=" + ids)); }
};

// Finds the first element with this exact Id, or gives nullptr. The pointer goes into the list and
// is good only while its Doc lives.
const json::Value* entry(const json::Value& list, std::string_view id) {
  for (const auto& e : list.GetArray())
    if (str(e, "Id") == id) return &e;
  return nullptr;
}

TEST_F(DemoCatalogue, HomePageCarriesTheCuratedListsPlaylistsGenresSpotlightsBasicsAndLevel30s) {
  const auto home = json_ok(demo.get(kHome));
  const auto& root = home.root();
  const auto* list = json::get(root, "List");
  ASSERT_TRUE(list && list->IsArray());
  // These ids are looked up to the letter, so their odd wording is part of what the readers rely
  // on.
  for (const char* id : {"NewToDRAVE", "HighSpeedServer", "MovieNowPlaying", "TV Show On The Air In 7 Todays"}) {
    const auto* e = entry(*list, id);
    ASSERT_TRUE(e) << id;
    // Value is one text of ids with commas between them, not a JSON array.
    const auto ids = split_commas(str(*e, "Value"));
    EXPECT_GE(ids.size(), 10u) << id;
    for (const auto& tt : ids) EXPECT_TRUE(is_title_id(tt)) << id << ": " << tt;
  }

  const auto* extent = json::get(root, "ExtentList");
  ASSERT_TRUE(extent && extent->IsArray());
  for (const char* id : {"CachePlaylist_Production", "CachePlaylist_Movies", "CachePlaylist_Series"}) {
    const auto* e = entry(*extent, id);
    ASSERT_TRUE(e) << id;
    const auto playlists = json::Doc::parse(str(*e, "Value"));  // JSON text inside the value
    ASSERT_TRUE(playlists && playlists->root().IsArray() && playlists->root().Size() >= 5) << id;
    for (const auto& p : playlists->root().GetArray()) {
      EXPECT_FALSE(str(p, "Key").empty());
      EXPECT_TRUE(is_title_id(split_commas(str(p, "Value")).front())) << str(p, "Key");
    }
  }
  // Counted because the loop alone would pass on a page without any Genre_ entry.
  std::size_t genres = 0;
  for (const auto& e : extent->GetArray())
    if (str(e, "Id").starts_with("Genre_")) {
      ++genres;
      EXPECT_TRUE(is_title_id(split_commas(str(e, "Value")).front())) << str(e, "Id");
    }
  EXPECT_GE(genres, 10u);

  const auto* spotlights = json::get(root, "Spotlights");
  ASSERT_TRUE(spotlights && spotlights->IsArray() && spotlights->Size() >= 3);
  for (const auto& s : spotlights->GetArray()) {
    EXPECT_TRUE(json::get(s, "OrderIndex") && json::get(s, "OrderIndex")->IsInt());
    EXPECT_FALSE(str(s, "Title").empty());
    // Picture addresses must lead back to this demo's own host and port.
    EXPECT_TRUE(str(s, "Logo").starts_with(demo.url() + "/t/p/"));
    EXPECT_TRUE(is_title_id(split_commas(str(s, "Items")).front()));
  }

  const auto* basics = json::get(root, "Basics");
  ASSERT_TRUE(basics && basics->IsArray() && basics->Size() > 0);
  for (const auto& b : basics->GetArray()) {
    EXPECT_TRUE(is_title_id(str(b, "IMDbId")));
    EXPECT_FALSE(str(b, "Title").empty());
    EXPECT_TRUE(json::get(b, "Ratings") && json::get(b, "Ratings")->IsObject());
  }
  const auto* level30s = json::get(root, "Level30s");
  ASSERT_TRUE(level30s && level30s->IsArray() && level30s->Size() > 0);
  // The member is spelled IMDbID here, IMDbId in Basics and imDbId in the title records, and the
  // spellings are not interchangeable in these tests.
  EXPECT_TRUE(is_title_id(str((*level30s)[0], "IMDbID")));
}

TEST_F(DemoCatalogue, CatalogueHoldsAtLeast400MoviesAnd80SeriesAnd300People) {
  const auto facts = info();
  // Refers into facts, which is why that reply is held in a local instead of being used as a
  // temporary.
  const auto& counts = *json::get(facts.root(), "counts");
  EXPECT_GE(json::get(counts, "movies")->GetInt(), 400);
  EXPECT_GE(json::get(counts, "series")->GetInt(), 80);
  EXPECT_GE(json::get(counts, "people")->GetInt(), 300);
  // The complete library playlist names every title, and each has basics.
  const auto home = json_ok(demo.get(kHome));
  const auto playlists =
      json::Doc::parse(str(*entry(*json::get(home.root(), "ExtentList"), "CachePlaylist_Production"), "Value"));
  // Stays empty if the playlist is missing, and the size check below then fails.
  std::string all;
  for (const auto& p : playlists->root().GetArray())
    if (str(p, "Key") == "Complete Library") all = str(p, "Value");
  // 480 is the 400 movies and 80 series asked for above.
  EXPECT_GE(split_commas(all).size(), 480u);
  const auto basics = json_ok(demo.get("/api/AAA/GetMovieBasics?ids=" + all));
  // Basics leave unknown ids out, so an equal count means that no title of the playlist lacks
  // them.
  EXPECT_EQ(basics.root().Size(), split_commas(all).size());
}

TEST_F(DemoCatalogue, BasicsAnswerTheKnownIdsInTheAskedOrderWithCardMembers) {
  const std::string movie = sample("movie"), series = sample("series");
  // The series goes first and an unknown id sits in the middle, so the reply shows both that the
  // asked order is kept and that a gap closes up.
  const auto doc = json_ok(demo.get("/api/AAA/GetMovieBasics?ids=" + series + ",tt1," + movie +
                                    "&read=true&getKeys=false&ignoreNew=false&update=false"));
  ASSERT_TRUE(doc.root().IsArray());
  ASSERT_EQ(doc.root().Size(), 2u);  // the unknown id is left out
  EXPECT_EQ(str(doc.root()[0], "imDbId"), series);
  EXPECT_EQ(str(doc.root()[1], "imDbId"), movie);
  EXPECT_TRUE(json::get(doc.root()[0], "isTVShow")->GetBool());
  EXPECT_FALSE(json::get(doc.root()[1], "isTVShow")->GetBool());
  for (const auto& b : doc.root().GetArray()) {
    EXPECT_FALSE(str(b, "title").empty());
    EXPECT_FALSE(str(b, "plot").empty());
    EXPECT_TRUE(str(b, "pictureUrl").starts_with(demo.url() + "/t/p/"));
    EXPECT_GT(json::get(b, "year")->GetInt(), 1900);
    EXPECT_GT(json::get(b, "duration")->GetInt(), 0);
    EXPECT_TRUE(json::get(b, "genres")->IsArray());
    const auto* imdb = json::get(*json::get(b, "ratings"), "Internet Movie Database");
    ASSERT_TRUE(imdb);
    // The rating may come as a number or as text holding one, and both are accepted.
    const double v = imdb->IsString() ? std::stod(std::string(json::as_view(*imdb))) : imdb->GetDouble();
    EXPECT_GT(v, 0.0);
    // Ratings are shares from 0 to 1, so one given out of ten would fail here.
    EXPECT_LE(v, 1.0);
  }
}

TEST_F(DemoCatalogue, SortByRatingAnswersTheSameOrderForGetAndPost) {
  const auto home = json_ok(demo.get(kHome));
  const std::string ids = str(*entry(*json::get(home.root(), "List"), "MoviePopular"), "Value");
  const auto by_get = json_ok(demo.get("/api/Sort/ByIMDb?ids=" + ids));
  std::string body = "[";
  // The body is longer than its opening bracket once an id is in, and from then on a comma goes
  // first: tt1 and tt2 become ["tt1","tt2"].
  for (const auto& id : split_commas(ids)) body += (body.size() > 1 ? ",\"" : "\"") + id + "\"";
  body += "]";
  const auto by_post = json_ok(demo.request("POST", "/api/Sort/ByIMDb", body, {{"Content-Type", "application/json"}}));
  // Sorting must not lose or repeat titles, so the count has to stay the same.
  ASSERT_EQ(by_get.root().Size(), split_commas(ids).size());
  // Comparing the written JSON covers ids and order in one step.
  EXPECT_EQ(json::write(by_get.root()), json::write(by_post.root()));
  // Best rated first.
  const auto basics = json_ok(demo.get("/api/AAA/GetMovieBasics?ids=" + std::string(json::as_view(by_get.root()[0])) +
                                       "," + std::string(json::as_view(by_get.root()[by_get.root().Size() - 1]))));
  auto rating = [](const json::Value& b) {
    const auto* v = json::get(*json::get(b, "ratings"), "Internet Movie Database");
    return v->IsString() ? std::stod(std::string(json::as_view(*v))) : v->GetDouble();
  };
  // Equal ratings are allowed. Only the two ends are compared, not each neighbouring pair.
  EXPECT_GE(rating(basics.root()[0]), rating(basics.root()[1]));
  // An object is valid JSON but not the array of ids the call takes.
  EXPECT_EQ(demo.request("POST", "/api/Sort/ByIMDb", "{}").status, 400);
}

TEST_F(DemoCatalogue, MovieRecordCarriesEveryMemberTheTitlePageReads) {
  // This sample is used because the collection is checked below, and not each movie need have one.
  const auto doc = details(sample("collectionMovie"));
  const auto& t = doc.root();
  ASSERT_TRUE(t.IsObject());
  for (const char* name :
       {"imDbId", "title", "titleType", "originalTitle", "pictureUrl", "plot", "directors", "genres"})
    EXPECT_FALSE(str(t, name).empty()) << name;
  EXPECT_FALSE(json::get(t, "isTVShow")->GetBool());
  EXPECT_GT(json::get(t, "startYear")->GetInt(), 1900);
  EXPECT_GT(json::get(t, "runtimeMinutes")->GetInt(), 0);
  EXPECT_TRUE(json::get(t, "imDbRating"));

  const auto* videos = json::get(t, "videos");
  ASSERT_TRUE(videos && videos->IsArray());
  const auto* providers = json::get(t, "watchProviders");
  ASSERT_TRUE(providers && providers->IsArray());

  std::set<std::string> roles;
  for (const auto& c : json::get(t, "casts")->GetArray()) {
    EXPECT_TRUE(str(c, "idOrName").starts_with("nm"));
    EXPECT_TRUE(str(c, "poster").starts_with(demo.url() + "/t/p/"));
    const std::string role = str(c, "characterOrRole");
    // An actor's entry holds the character's name, so whatever is not Director or Writer is folded
    // into "actor". The set then equals the three names only if all three kinds occur.
    roles.insert(role == "Director" || role == "Writer" ? role : "actor");
  }
  EXPECT_EQ(roles, (std::set<std::string>{"Director", "Writer", "actor"}));

  bool landscape = false, portrait = false;
  for (const auto& p : json::get(t, "pictures")->GetArray()) {
    const int w = json::get(p, "width")->GetInt(), h = json::get(p, "height")->GetInt();
    // The flags gather over all pictures, and a square one sets neither. The record needs at least
    // one of each shape.
    landscape = landscape || w > h;
    portrait = portrait || h > w;
  }
  EXPECT_TRUE(landscape && portrait);

  for (const auto& id : json::get(t, "relatedIMDbIds")->GetArray()) EXPECT_TRUE(is_title_id(json::as_view(id)));
  const auto* collection = json::get(t, "collection");
  ASSERT_TRUE(collection && collection->IsObject());
  EXPECT_FALSE(str(*collection, "name").empty());
  EXPECT_GE(json::get(*collection, "imDbs")->Size(), 2u);

  const auto omdb = json::Doc::parse(str(t, "extension1"));
  if (omdb) {  // most titles carry one; the rest say "N/A" or null
    EXPECT_TRUE(json::get(omdb->root(), "Ratings")->IsArray());
    EXPECT_FALSE(str(omdb->root(), "imdbRating").empty());
  }
}

TEST_F(DemoCatalogue, SomeTitlesCarryAPngLogoAndSomeAnOmdbRecord) {
  const auto doc = details(sample("logoTitle"));
  const std::string logo = str(doc.root(), "logoBase64");
  // A failure prints the first 16 characters instead of the whole picture.
  EXPECT_TRUE(logo.starts_with("iVBOR")) << logo.substr(0, 16);

  // Over the first 40 movies, OMDb records with all three sources occur.
  std::string ids;
  // Builds tt7100001 to tt7100040, with a comma before each id but the first.
  for (int i = 1; i <= 40; ++i) ids += (i > 1 ? ",tt" : "tt") + std::to_string(7100000 + i);
  const auto many = details(ids);
  ASSERT_TRUE(many.root().IsArray());
  EXPECT_EQ(many.root().Size(), 40u);
  int full = 0;
  for (const auto& t : many.root().GetArray()) {
    const auto* ext = json::get(t, "extension1");
    // Titles without a record as text are passed over, since as_view needs a string.
    if (!ext || !ext->IsString()) continue;
    const auto omdb = json::Doc::parse(json::as_view(*ext));
    if (omdb && json::get(omdb->root(), "Ratings")->Size() == 3) ++full;
  }
  // More than 10 of the 40 is asked for, not all, because some titles are meant to lack a full
  // record.
  EXPECT_GT(full, 10);
}

TEST_F(DemoCatalogue, UnknownTitleIs404AndNoIdsIs400) {
  // A details call for one unknown title fails as a whole, whereas the basics call just leaves
  // such an id out.
  EXPECT_EQ(demo.get("/api/AAA/GetMovieDetails?ids=tt1").status, 404);
  EXPECT_EQ(demo.get("/api/AAA/GetMovieDetails?ids=").status, 400);
}

TEST_F(DemoCatalogue, SeriesRecordHasSeasonsWithEpisodes) {
  const auto doc = details(sample("series"));
  const auto& t = doc.root();
  EXPECT_TRUE(json::get(t, "isTVShow")->GetBool());
  EXPECT_TRUE(str(t, "titleType").starts_with("tv"));
  const auto* seasons = json::get(t, "seasons");
  ASSERT_TRUE(seasons && seasons->IsArray() && seasons->Size() >= 2);
  for (const auto& s : seasons->GetArray()) {
    const int number = json::get(s, "season")->GetInt();
    EXPECT_GE(number, 1);
    EXPECT_TRUE(str(s, "posterUrl").starts_with(demo.url()));
    EXPECT_FALSE(str(s, "airDate").empty());
    const auto* episodes = json::get(s, "episodes");
    ASSERT_TRUE(episodes && episodes->Size() >= 4);
    // Starts again at 0 for each season and is raised before the comparison, so episodes must be
    // numbered 1, 2, 3 in the order they are listed.
    int index = 0;
    for (const auto& e : episodes->GetArray()) {
      EXPECT_EQ(json::get(e, "episodeIndex")->GetInt(), ++index);
      // Each episode repeats its season's number, and the two must agree.
      EXPECT_EQ(json::get(e, "season")->GetInt(), number);
      EXPECT_FALSE(str(e, "title").empty());
      EXPECT_TRUE(str(e, "pictureUrl").starts_with(demo.url() + "/t/p/"));
      EXPECT_TRUE(json::get(e, "canPlay")->IsBool());
    }
  }
}

TEST_F(DemoCatalogue, PersonRecordByEitherIdAndThePopularList) {
  const auto facts = info();
  const auto& samples = *json::get(facts.root(), "samples");
  const auto by_nm = json_ok(demo.get("/api/AAA/GetPeopleDetail?id=" + str(samples, "person") + "&language=en-US"));
  // The same person is asked for by number instead of by nm id, and the two replies must be the
  // same text.
  const auto by_number = json_ok(demo.get(
      "/api/AAA/GetPeopleDetail?id=" + std::to_string(json::get(samples, "personId")->GetInt()) + "&language=en-US"));
  EXPECT_EQ(json::write(by_nm.root()), json::write(by_number.root()));
  const auto& p = by_nm.root();
  EXPECT_EQ(str(p, "name"), str(samples, "personName"));
  for (const char* name : {"imDbId", "biography", "birthday", "placeOfBirth", "knownForDepartment", "profileUrl"})
    EXPECT_FALSE(str(p, name).empty()) << name;
  EXPECT_GT(json::get(p, "relatedIMDbIds")->Size(), 0u);
  EXPECT_GT(json::get(p, "pictures")->Size(), 0u);
  EXPECT_EQ(demo.get("/api/AAA/GetPeopleDetail?id=nm1&language=en-US").status, 404);

  // Asks for far more than the 300 people expected, so that the page size does not cut the list
  // short.
  const auto popular = json_ok(demo.get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000"));
  ASSERT_GE(popular.root().Size(), 300u);
  for (const auto& e : popular.root().GetArray()) {
    EXPECT_FALSE(str(e, "name").empty());
    EXPECT_GT(json::get(e, "id")->GetInt(), 0);
  }
}

TEST_F(DemoCatalogue, EveryPersonHasAFilmography) {
  const auto popular = json_ok(demo.get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000"));
  for (const auto& e : popular.root().GetArray()) {
    // Makes one call per listed person, by number, so its running time grows with the catalogue.
    const auto p = json_ok(
        demo.get("/api/AAA/GetPeopleDetail?id=" + std::to_string(json::get(e, "id")->GetInt()) + "&language=en-US"));
    EXPECT_GT(json::get(p.root(), "relatedIMDbIds")->Size(), 0u) << str(e, "name");
  }
}

TEST_F(DemoCatalogue, PeopleSearchFindsANameInAnyCaseAndRefusesUnknownNames) {
  const std::string name = str(*json::get(info().root(), "samples"), "personName");
  std::string lower = name;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which a plain char can hold.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string query;
  // Only spaces are escaped, so the sample name must hold nothing else that is special in an
  // address.
  for (const char c : lower) query += c == ' ' ? std::string("%20") : std::string(1, c);
  const auto hit = json_ok(demo.get("/search?q=" + query + "&take=1"));
  // With take=1 the reply is a single object, not an array, and its nconst is the person's nm id.
  EXPECT_EQ(str(hit.root(), "nconst"), str(*json::get(info().root(), "samples"), "person"));
  EXPECT_EQ(demo.get("/search?q=Nobody%20Atall&take=1").status, 404);
}

TEST_F(DemoCatalogue, TitleSearchMatchesWordsOfTitlesAndAnswers400WhenNothingMatches) {
  const std::string id = sample("movie");
  const auto record = details(id);
  const std::string title = str(record.root(), "title");
  // For a title of one word rfind gives npos, and npos + 1 wraps to 0, so the whole title is used.
  const std::string last_word = title.substr(title.rfind(' ') + 1);
  // Up to four characters; a shorter word is taken whole. The search has to find a title by the
  // start of a word too.
  const std::string prefix = last_word.substr(0, 4);
  for (const std::string& query : {last_word, prefix}) {
    const auto hits = json_ok(demo.get("/api/IMDbMultiple?query=" + query + "&mode=id"));
    ASSERT_TRUE(hits.root().IsArray());
    bool found = false;
    // Other titles may share the word, so the movie just has to be among the hits.
    for (const auto& h : hits.root().GetArray()) found = found || json::as_view(h) == id;
    EXPECT_TRUE(found) << query;
  }
  const auto none = demo.get("/api/IMDbMultiple?query=qqqqzzzz&mode=id");
  // No match is a 400 here, while the people search answers 404.
  EXPECT_EQ(none.status, 400);
}

TEST(DemoSeed, TheSameSeedGivesTheSameCatalogueAndAnotherSeedAnother) {
  // All three run at once. a and b share a seed and must agree, and c shows that the seed really
  // changes the content.
  DemoProcess a({"--seed", "7", "--quiet"}), b({"--seed", "7", "--quiet"}), c({"--seed", "8", "--quiet"});
  // Addresses carry each demo's own port; the rest must match byte for byte.
  auto normalised = [](const DemoProcess& d, const std::string& target) {
    std::string body = d.get(target).body;
    const std::string url = d.url();
    // Searching goes on from the place just replaced. That ends because "URL" does not contain the
    // address.
    for (auto at = body.find(url); at != std::string::npos; at = body.find(url, at))
      body.replace(at, url.size(), "URL");
    return body;
  };
  for (const std::string& target : {kHome, std::string("/api/AAA/GetMovieDetails?ids=tt7100001,tt7200001"),
                                    std::string("/api/AAA/GetPeopleDetail?id=nm7300002&language=en-US")}) {
    const std::string from_a = normalised(a, target);
    // Guards against empty or very short replies, which could be equal without showing anything.
    EXPECT_GT(from_a.size(), 100u);
    EXPECT_EQ(from_a, normalised(b, target)) << target;
    EXPECT_NE(from_a, normalised(c, target)) << target;
  }
}

}  // namespace
}  // namespace quor::test
