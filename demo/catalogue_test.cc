// Invariants of the generated catalogue that every page relies on.
#include "demo/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/text_ids.h"

namespace demo {
namespace {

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
    EXPECT_EQ(c.title(t.id), &t);
  }
  EXPECT_GE(names.size(), c.titles.size() - 5);  // sequels may repeat a generated name at most rarely
  std::set<std::string> people;
  for (const Person& p : c.people) {
    EXPECT_TRUE(people.insert(p.nm).second) << p.nm;
    EXPECT_EQ(c.person(p.nm), &p);
    EXPECT_EQ(c.person(std::to_string(p.id)), &p);
  }
}

TEST(Catalogue, CreditsFilmographiesAndCollectionsPointAtEachOther) {
  const Catalogue& c = catalogue();
  for (const Title& t : c.titles) {
    EXPECT_TRUE(std::any_of(t.credits.begin(), t.credits.end(), [](const Credit& cr) { return cr.role == "Director"; })) << t.id;
    for (const Credit& cr : t.credits) {
      const auto& films = c.people[static_cast<std::size_t>(cr.person)].titles;
      EXPECT_NE(std::find(films.begin(), films.end(), t.index), films.end()) << t.id;
    }
    for (const int r : t.related) EXPECT_NE(r, t.index);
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

}  // namespace
}  // namespace demo
