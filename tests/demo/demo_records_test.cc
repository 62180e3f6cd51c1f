// Every title and person record of the demo carries the members the title, series, ratings
// and person pages read, with the types they read them as, and the ids in them lead to
// records that exist.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_models.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

// The OrNull kinds accept null but still need the member to be there, because expect_members looks
// for it before it looks at the kind.
enum class Kind { Text, OptionalText, Int, Bool, Array, ObjectOrNull, TextOrNull, IntOrNull };

struct Member {
  const char* name;
  Kind kind;
};

// `Text` must be a non-empty string; `OptionalText` any string.
void expect_members(const json::Value& obj, std::initializer_list<Member> members) {
  // ASSERT_TRUE below returns from this helper, not from the test that called it, so the first
  // missing member ends the list. A wrong type is reported and the loop goes on to the next
  // member.
  for (const Member& m : members) {
    // Puts the member's name into the failure message, which otherwise shows only the type test
    // that failed.
    SCOPED_TRACE(m.name);
    const json::Value* v = json::get(obj, m.name);
    ASSERT_TRUE(v) << "missing";
    switch (m.kind) {
      case Kind::Text: EXPECT_TRUE(v->IsString() && v->GetStringLength() > 0); break;
      case Kind::OptionalText: EXPECT_TRUE(v->IsString()); break;
      // RapidJSON's IsInt holds only for whole numbers that fit a signed 32-bit int, so a value
      // sent as 7.0 fails here.
      case Kind::Int: EXPECT_TRUE(v->IsInt()); break;
      case Kind::Bool: EXPECT_TRUE(v->IsBool()); break;
      case Kind::Array: EXPECT_TRUE(v->IsArray()); break;
      case Kind::ObjectOrNull: EXPECT_TRUE(v->IsObject() || v->IsNull()); break;
      case Kind::TextOrNull: EXPECT_TRUE(v->IsString() || v->IsNull()); break;
      case Kind::IntOrNull: EXPECT_TRUE(v->IsInt() || v->IsNull()); break;
    }
  }
}

bool is_person_id(std::string_view id) {
  // Takes "nm" and then two to ten digits: nm7300950 passes, nm1 is too short. The length test
  // runs first, which keeps substr(2) within the string.
  return id.size() >= 4 && id.size() <= 12 && id.starts_with("nm") &&
         id.substr(2).find_first_not_of("0123456789") == std::string_view::npos;
}

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The equal lengths let one index serve both strings. tolower needs a value that fits an
  // unsigned char, so the casts keep bytes above 127 in its range.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

class DemoRecords : public ::testing::Test {
 protected:
  // Runs before each test, against a demo started for that test alone. A failed ASSERT here keeps
  // the test body from running, so the tests can count on at least 480 titles and 300 people.
  void SetUp() override {
    title_ids_ = catalogue_title_ids(demo_);
    ASSERT_GE(title_ids_.size(), 480u);
    known_titles_.insert(title_ids_.begin(), title_ids_.end());
    const auto popular = json_ok(demo_.get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000"));
    for (const auto& p : popular.root().GetArray()) person_ids_.push_back(json::get(p, "id")->GetInt());
    ASSERT_GE(person_ids_.size(), 300u);
  }

  // Every title record, fetched a hundred at a time.
  std::vector<json::Doc> all_title_records() {
    // Batches follow title_ids_ and records keep the order of the replies, so the title test can
    // pair the two by index. With 480 titles there are five requests, starting at 0, 100, 200, 300
    // and 400, and the last asks for 80.
    std::vector<json::Doc> out;
    for (std::size_t start = 0; start < title_ids_.size(); start += 100) {
      std::string ids;
      for (std::size_t i = start; i < title_ids_.size() && i < start + 100; ++i)
        ids += (ids.empty() ? "" : ",") + title_ids_[i];
      auto doc = json_ok(demo_.get("/api/AAA/GetMovieDetails?ids=" + ids));
      // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot be used in a
      // function that returns one.
      EXPECT_TRUE(doc.root().IsArray());
      for (auto& record : doc.root().GetArray()) {
        // Each record gets a document with its own allocator, because the batch reply is destroyed
        // at the end of this round and its values go with it.
        json::Doc one;
        one.root().CopyFrom(record, one.alloc());
        out.push_back(std::move(one));
      }
    }
    return out;
  }

  void expect_known_title(std::string_view id) { EXPECT_TRUE(known_titles_.contains(std::string(id))) << id; }

  DemoProcess demo_{{"--quiet"}};
  std::vector<std::string> title_ids_;
  // The same ids as title_ids_: the vector keeps the order, the set answers whether a link leads
  // to a title of the catalogue.
  std::set<std::string> known_titles_;
  std::vector<int> person_ids_;
};

// The OMDb record inside "extension1": the facts and the three scores in their text forms.
void expect_omdb_record(const json::Value& omdb) {
  expect_members(omdb, {{"imdbRating", Kind::Text},
                        {"Metascore", Kind::Text},
                        {"Rated", Kind::Text},
                        {"Released", Kind::Text},
                        {"Actors", Kind::Text},
                        {"Awards", Kind::Text},
                        {"BoxOffice", Kind::Text},
                        {"Country", Kind::Text},
                        {"Ratings", Kind::Array}});
  // Patterns and sources pair up by index: 7.5/10 fits the first, 88% the second, 74/100 the
  // third. They are static so that the regexes are compiled once and not for each title.
  static const std::regex kForms[] = {std::regex(R"(\d+(\.\d+)?/10)"), std::regex(R"(\d+%)"), std::regex(R"(\d+/100)")};
  static const char* const kSources[] = {"Internet Movie Database", "Rotten Tomatoes", "Metacritic"};
  for (const auto& r : json::get(omdb, "Ratings")->GetArray()) {
    const std::string source = str(r, "Source"), value = str(r, "Value");
    // Stays false for a source outside the three, so an unknown source fails just like a score in
    // the wrong form. regex_match needs the whole value to fit, so 7.5/100 is refused for the
    // first source.
    bool matched = false;
    for (int i = 0; i < 3; ++i)
      if (source == kSources[i]) matched = std::regex_match(value, kForms[i]);
    EXPECT_TRUE(matched) << source << ": " << value;
  }
}

TEST_F(DemoRecords, TitleRecordsCarryEveryMemberTheTitleSeriesAndRatingsPagesRead) {
  const auto records = all_title_records();
  // The loop indexes title_ids_ by record number, so a differing count has to end the test here.
  ASSERT_EQ(records.size(), title_ids_.size());
  // Totals over the whole catalogue. A single title may lack any of these features, so the sums
  // are checked after the loop.
  std::size_t with_omdb = 0, with_logo = 0, with_trailer = 0, with_us_provider = 0, with_collection = 0,
              without_poster = 0, series = 0;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const json::Value& t = records[n].root();
    SCOPED_TRACE(str(t, "imDbId"));
    EXPECT_EQ(str(t, "imDbId"), title_ids_[n]);
    // The score, the logo and the seasons are checked apart from this list: the score may be a
    // number or text, and only series must have seasons.
    expect_members(t, {{"imDbId", Kind::Text},
                       {"title", Kind::Text},
                       {"titleType", Kind::Text},
                       {"isTVShow", Kind::Bool},
                       {"originalTitle", Kind::Text},
                       {"posterUrl", Kind::OptionalText},
                       {"pictureUrl", Kind::Text},
                       {"plot", Kind::Text},
                       {"tagLine", Kind::OptionalText},
                       {"directors", Kind::OptionalText},
                       {"genres", Kind::Text},
                       {"startYear", Kind::Int},
                       {"endYear", Kind::IntOrNull},
                       {"runtimeMinutes", Kind::Int},
                       {"extension1", Kind::TextOrNull},
                       {"videos", Kind::Array},
                       {"watchProviders", Kind::Array},
                       {"casts", Kind::Array},
                       {"pictures", Kind::Array},
                       {"relatedIMDbIds", Kind::Array},
                       {"collection", Kind::ObjectOrNull}});
    const bool tv = json::get(t, "isTVShow")->IsTrue();
    EXPECT_EQ(tv, str(t, "titleType").starts_with("tv"));  // both series tests agree
    EXPECT_GT(json::get(t, "runtimeMinutes")->GetInt(), 0);
    without_poster += str(t, "posterUrl").empty() ? 1 : 0;
    const auto* score = json::get(t, "imDbRating");
    ASSERT_TRUE(score && (score->IsNumber() || score->IsString()));

    // extension1 is a string that itself holds JSON, so it is parsed a second time. Text that does
    // not begin with a brace is passed over and not counted.
    if (const auto ext = str(t, "extension1"); ext.starts_with("{")) {
      const auto omdb = json::Doc::parse(ext);
      ASSERT_TRUE(omdb && omdb->root().IsObject()) << ext.substr(0, 80);
      expect_omdb_record(omdb->root());
      ++with_omdb;
    }
    if (const auto logo = str(t, "logoBase64"); !logo.empty()) {
      EXPECT_TRUE(logo.starts_with("iVBOR") || logo.starts_with("/9j/")) << logo.substr(0, 8);
      ++with_logo;
    }

    bool trailer = false;
    for (const auto& v : json::get(t, "videos")->GetArray()) {
      expect_members(v, {{"site", Kind::Text}, {"type", Kind::Text}, {"key", Kind::Text}});
      // Site and type must match in the same video: a trailer on another site does not count, nor
      // does another type of video on YouTube.
      trailer = trailer || (same_text(str(v, "site"), "YouTube") &&
                            (same_text(str(v, "type"), "Trailer") || same_text(str(v, "type"), "Teaser")));
    }
    with_trailer += trailer ? 1 : 0;

    bool us = false;
    for (const auto& p : json::get(t, "watchProviders")->GetArray()) {
      expect_members(p, {{"countryCode", Kind::Text},
                         {"providerId", Kind::Text},
                         {"providerName", Kind::Text},
                         {"myProperty", Kind::Text},
                         {"watchType", Kind::Text},
                         {"displayPriority", Kind::Int}});
      us = us || same_text(str(p, "countryCode"), "us");
    }
    with_us_provider += us ? 1 : 0;

    std::set<std::string> roles;
    for (const auto& c : json::get(t, "casts")->GetArray()) {
      expect_members(
          c, {{"name", Kind::Text}, {"characterOrRole", Kind::Text}, {"idOrName", Kind::Text}, {"poster", Kind::Text}});
      EXPECT_TRUE(is_person_id(str(c, "idOrName"))) << str(c, "idOrName");
      const std::string role = str(c, "characterOrRole");
      // Any role other than director or writer goes in as "actor", so a character's name counts as
      // one. Those two keep their own spelling, so the exact lookup of "Director" below fails for
      // a film that only has "director".
      roles.insert(same_text(role, "director") || same_text(role, "writer") ? role : "actor");
    }
    EXPECT_TRUE(roles.contains("actor"));
    if (!tv) {
      EXPECT_TRUE(roles.contains("Director"));
    }

    bool landscape = false;
    for (const auto& p : json::get(t, "pictures")->GetArray()) {
      expect_members(
          p, {{"url", Kind::Text}, {"width", Kind::Int}, {"height", Kind::Int}, {"language", Kind::OptionalText}});
      // Strictly wider than high: 1920 by 1080 counts, 1000 by 1000 does not. One such picture per
      // title is enough.
      landscape = landscape || json::get(p, "width")->GetInt() > json::get(p, "height")->GetInt();
    }
    EXPECT_TRUE(landscape);  // the gallery takes landscape pictures only

    for (const auto& id : json::get(t, "relatedIMDbIds")->GetArray()) expect_known_title(json::as_view(id));
    if (const auto* col = json::get(t, "collection"); col->IsObject()) {
      expect_members(*col,
                     {{"name", Kind::Text}, {"poster", Kind::Text}, {"backdrop", Kind::Text}, {"imDbs", Kind::Array}});
      for (const auto& id : json::get(*col, "imDbs")->GetArray()) expect_known_title(json::as_view(id));
      ++with_collection;
    }

    // The season checks apply to series only, so a film's record is finished here.
    if (!tv) continue;
    ++series;
    const auto* seasons = json::get(t, "seasons");
    ASSERT_TRUE(seasons && seasons->IsArray() && !seasons->Empty());
    for (const auto& s : seasons->GetArray()) {
      expect_members(s, {{"season", Kind::Int},
                         {"posterUrl", Kind::Text},
                         {"airDate", Kind::Text},
                         {"description", Kind::OptionalText},
                         {"episodes", Kind::Array}});
      // Each episode repeats the number of its season, and the two must agree.
      const int number = json::get(s, "season")->GetInt();
      EXPECT_FALSE(json::get(s, "episodes")->Empty()) << "season " << number;
      for (const auto& e : json::get(s, "episodes")->GetArray()) {
        expect_members(e, {{"episodeIndex", Kind::Int},
                           {"title", Kind::Text},
                           {"description", Kind::Text},
                           {"airDate", Kind::Text},
                           {"pictureUrl", Kind::Text},
                           {"season", Kind::Int},
                           {"canPlay", Kind::Bool}});
        EXPECT_GT(json::get(e, "episodeIndex")->GetInt(), 0);
        EXPECT_EQ(json::get(e, "season")->GetInt(), number);
      }
    }
  }
  // Every page feature shows up somewhere in the catalogue, and so does the missing poster.
  EXPECT_GE(series, 80u);
  // Integer division: for 525 records the half is 262, so at least 263 must hold an OMDb record.
  EXPECT_GT(with_omdb, records.size() / 2);
  for (std::size_t count : {with_logo, with_trailer, with_us_provider, with_collection, without_poster})
    EXPECT_GT(count, 0u);
}

TEST_F(DemoRecords, PersonRecordsCarryEveryMemberThePersonPageReads) {
  std::size_t deceased = 0, secure_homepage = 0;
  for (const int id : person_ids_) {
    const auto doc = json_ok(demo_.get("/api/AAA/GetPeopleDetail?id=" + std::to_string(id) + "&language=en-US"));
    const json::Value& p = doc.root();
    SCOPED_TRACE(str(p, "name"));
    expect_members(p, {{"name", Kind::Text},
                       {"imDbId", Kind::Text},
                       {"id", Kind::Int},
                       {"biography", Kind::Text},
                       {"birthday", Kind::Text},
                       {"deathday", Kind::TextOrNull},
                       {"placeOfBirth", Kind::Text},
                       {"knownForDepartment", Kind::Text},
                       {"homepage", Kind::TextOrNull},
                       {"profileUrl", Kind::Text},
                       {"pictures", Kind::Array},
                       {"relatedIMDbIds", Kind::Array}});
    EXPECT_TRUE(is_person_id(str(p, "imDbId"))) << str(p, "imDbId");
    EXPECT_EQ(json::get(p, "id")->GetInt(), id);
    // The popularity may be whole or fractional, which none of the kinds allows, so it is checked
    // apart from the list.
    const auto* popularity = json::get(p, "popularity");
    EXPECT_TRUE(popularity && popularity->IsNumber());
    // A null deathday passes the list above and is not counted here.
    deceased += json::get(p, "deathday")->IsString() ? 1 : 0;
    secure_homepage += str(p, "homepage").starts_with("https://") ? 1 : 0;

    for (const auto& picture : json::get(p, "pictures")->GetArray()) expect_members(picture, {{"url", Kind::Text}});
    const auto* films = json::get(p, "relatedIMDbIds");
    // A person needs at least one title and may have up to 400, and each must be in the catalogue.
    EXPECT_FALSE(films->Empty());
    EXPECT_LE(films->Size(), 400u);
    for (const auto& film : films->GetArray()) expect_known_title(json::as_view(film));
  }
  EXPECT_GT(deceased, 0u);
  EXPECT_GT(secure_homepage, 0u);  // only https homepages are shown
}

}  // namespace
}  // namespace quor::test
