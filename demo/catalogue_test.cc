// Invariants of the generated catalogue that every page relies on.
#include "demo/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/json.h"
#include "common/text_ids.h"
#include "demo/records.h"

namespace demo {
namespace {

// Built once on first use and shared by the tests, which only read it. Seed 1 makes a failure
// repeat on the next run.
const Catalogue& catalogue() {
  static const Catalogue c = generate_catalogue(1);
  return c;
}

TEST(Catalogue, IdsAndTitlesAreUniqueAndValid) {
  const Catalogue& c = catalogue();
  std::set<std::string> ids, names;
  for (const Title& t : c.titles) {
    EXPECT_TRUE(quor_is_imdb_id(t.id)) << t.id;
    EXPECT_TRUE(ids.insert(t.id).second) << t.id;
    names.insert(t.name);
    // Compares addresses: the lookup must return the very element of `titles`, not merely an equal
    // record.
    EXPECT_EQ(c.title(t.id), &t);
  }
  EXPECT_GE(names.size(), c.titles.size() - 5);  // sequels may repeat a generated name at most rarely
  std::set<std::string> people;
  for (const Person& p : c.people) {
    EXPECT_TRUE(people.insert(p.nm).second) << p.nm;
    EXPECT_EQ(c.person(p.nm), &p);
    // A person must be found under either id, and both must lead to the same element.
    EXPECT_EQ(c.person(std::to_string(p.id)), &p);
  }
}

TEST(Catalogue, CreditsFilmographiesAndCollectionsPointAtEachOther) {
  const Catalogue& c = catalogue();
  for (const Title& t : c.titles) {
    EXPECT_TRUE(std::any_of(t.credits.begin(), t.credits.end(), [](const Credit& cr) { return cr.role == "Director"; }))
        << t.id;
    for (const Credit& cr : t.credits) {
      // `cr.person` is an index into `people`, so the credit is followed to that person's
      // filmography, which must list the title in turn.
      const auto& films = c.people[static_cast<std::size_t>(cr.person)].titles;
      EXPECT_NE(std::find(films.begin(), films.end(), t.index), films.end()) << t.id;
    }
    for (const int r : t.related) EXPECT_NE(r, t.index);
    // A title outside any collection holds -1, which must not be used as an index.
    if (t.collection >= 0) {
      const auto& members = c.collections[static_cast<std::size_t>(t.collection)].titles;
      EXPECT_NE(std::find(members.begin(), members.end(), t.index), members.end());
    }
    if (t.series) {
      EXPECT_FALSE(t.seasons.empty()) << t.id;
    }
  }
  for (const Person& p : c.people) EXPECT_FALSE(p.titles.empty()) << p.nm;
}

TEST(Catalogue, EveryCuratedListAndPlaylistHasTitles) {
  const Catalogue& c = catalogue();
  for (const auto* group : {&c.lists, &c.production, &c.movies, &c.series, &c.genre_lists})
    for (const NamedList& l : *group) EXPECT_FALSE(l.titles.empty()) << l.name;
  for (const Spotlight& s : c.spotlights) EXPECT_GE(s.titles.size(), 5u) << s.title;
  // The service set feeds playability: every title on it is playable and vice versa.
  for (const int t : c.lists.front().titles) EXPECT_TRUE(c.titles[static_cast<std::size_t>(t)].in_service);
}

// Every title id named anywhere in a GetHomePage reply: list values, playlist values (JSON
// text of their own), spotlight items and basics.
std::vector<std::string> home_ids(const std::string& reply) {
  std::vector<std::string> out;
  const auto add_text = [&](std::string_view text) {
    // Empty pieces are dropped: "tt1,,tt2" yields "tt1" at 0, nothing at 4 and "tt2" at 5; then
    // `at` becomes 9, past the size of 8, and the loop ends.
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find(',', at), text.size());
      if (end > at) out.emplace_back(text.substr(at, end - at));
      at = end + 1;
    }
  };
  const auto doc = quor::json::Doc::parse(reply);
  // An unreadable reply gives no ids, which the size check in the kids' test then reports.
  if (!doc) return out;
  const auto& root = doc->root();
  for (const auto& e : root["List"].GetArray()) add_text(quor::json::as_view(e["Value"]));
  for (const auto& e : root["ExtentList"].GetArray()) {
    const std::string_view value = quor::json::as_view(e["Value"]);
    // A value starting with "[" is JSON text holding several playlists, each with its own comma
    // list; other values are such a list themselves.
    if (!value.starts_with('[')) {
      add_text(value);
      continue;
    }
    const auto playlists = quor::json::Doc::parse(value);
    for (const auto& p : playlists->root().GetArray()) add_text(quor::json::as_view(p["Value"]));
  }
  for (const auto& s : root["Spotlights"].GetArray()) add_text(quor::json::as_view(s["Items"]));
  for (const auto& b : root["Basics"].GetArray()) out.emplace_back(quor::json::as_view(b["IMDbId"]));
  return out;
}

TEST(HomePage, TheKidsProfileSeesFamilyTitlesOnly) {
  const Catalogue& c = catalogue();
  const Links links{"http://demo", "marker"};
  // Needs ids that exist in the catalogue, because the result of title() is dereferenced directly.
  const auto family = [&](const std::string& id) { return family_title(c, *c.title(id)); };
  const auto kids = home_ids(home_page(c, links, true));
  const auto all = home_ids(home_page(c, links));
  // Must come before the all_of check, which is true for an empty list and would pass on an empty
  // page.
  ASSERT_GE(kids.size(), 100u) << "a kids' home page with shelves to choose from";
  EXPECT_TRUE(std::all_of(kids.begin(), kids.end(), family));
  // Guards the check above: if the full page held family titles only, the kids' result would prove
  // nothing about filtering.
  EXPECT_FALSE(std::all_of(all.begin(), all.end(), family)) << "everyone else sees the whole catalogue";
}

}  // namespace
}  // namespace demo
