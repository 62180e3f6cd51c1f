/*
 * Builds an invented catalogue of films, series, people, collections and lists from a seed and a
 * scale. generate_catalogue() drives it: titles, people and providers are made first, then
 * collect(), cast_everyone(), relate() and curate() link them, and the id maps come last. Records
 * refer to one another by position in titles and people, so neither vector may be reordered once
 * filled. The steps share the Catalogue, and later ones read years, names and genres that earlier
 * ones settle. Random draws come from an Rng opened for a topic and number, so an extra draw
 * shifts only what follows it in that stream.
 */
#include "demo/catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <set>
#include <string_view>

#include "demo/rng.h"
#include "demo/title_quirks.h"
#include "demo/words.h"

namespace demo {

namespace {

// Topics: each kind of record draws from its own stream of the seed.
enum Topic : std::uint64_t {
  // The values are passed to Rng::of(), so inserting or reordering a topic changes the data drawn
  // for those whose numbers move. Add new ones at the end.
  kTitleTopic = 1,
  kPersonTopic,
  kCreditTopic,
  kListTopic,
  kCollectionTopic,
  kProviderTopic
};

// A constant rather than the clock, so the same seed doesn't age. It caps the years drawn here and
// those collect() gives to sequels, and sets the window of "MovieNowPlaying".
constexpr int kLatestYear = 2025;

// The list must not be empty: the draw is used directly as an index.
std::string pick(Rng& r, words::List list) { return std::string(list[r.below(list.size())]); }

// Pads to at least two digits: 7 gives "07", while 12 stays "12".
std::string two_digits(int n) {
  char out[8];
  std::snprintf(out, sizeof out, "%02d", n);
  return out;
}

std::string iso_date(int year, int month, int day) {
  return std::to_string(year) + "-" + two_digits(month) + "-" + two_digits(day);
}

// Takes a month from 1 to 12, which indexes the table without a check: 2024, 3, 5 gives "05 Mar
// 2024".
std::string omdb_date(int year, int month, int day) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return two_digits(day) + " " + kMonths[month - 1] + " " + std::to_string(year);
}

// Numbers outside 0 to 10 fall back to digits, so unique_name() can keep counting: 4 gives "IV",
// 11 gives "11".
std::string roman(int n) {
  static constexpr const char* kRoman[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};
  return n >= 0 && n <= 10 ? kRoman[n] : std::to_string(n);
}

std::string movie_name(Rng& r) {
  switch (r.below(11)) {
    case 0: return "The " + pick(r, words::adjectives) + " " + pick(r, words::nouns);
    case 1: return pick(r, words::adjectives) + " " + pick(r, words::nouns);
    case 2: return pick(r, words::nouns) + " of " + pick(r, words::places);
    case 3: return "The " + pick(r, words::plural_nouns) + " of " + pick(r, words::places);
    case 4: return "After the " + pick(r, words::nouns);
    case 5: return pick(r, words::first_names) + "'s " + pick(r, words::nouns);
    case 6: return pick(r, words::adjectives) + " " + pick(r, words::plural_nouns);
    case 7: {
      std::string name = "A " + pick(r, words::nouns) + " in " + pick(r, words::places);
      // Index 2 is the first letter of the noun, just after "A ". The test covers capitals only,
      // so it relies on the nouns being capitalised.
      if (std::string_view("AEIOU").find(name[2]) != std::string_view::npos) name.insert(1, "n");  // "An Embassy"
      return name;
    }
    case 8: return pick(r, words::nouns) + " & " + pick(r, words::nouns);
    case 9: return "Beyond the " + pick(r, words::nouns);
    default: return "The " + pick(r, words::nouns) + " " + pick(r, words::plural_nouns);
  }
}

std::string series_name(Rng& r) {
  switch (r.below(6)) {
    case 0: return pick(r, words::places);
    case 1: return pick(r, words::places) + " " + pick(r, words::plural_nouns);
    case 2: return "The " + pick(r, words::nouns) + " Files";
    case 3: return pick(r, words::places) + " Nights";
    case 4: return "The " + pick(r, words::plural_nouns);
    default: return pick(r, words::adjectives) + " " + pick(r, words::nouns);
  }
}

// A name not used yet; after a few tries a numeral makes it unique.
template <typename Make>
std::string unique_name(Rng& r, std::set<std::string>& used, Make make) {
  // Kept outside the loop because the last name tried becomes the stem for the numerals.
  std::string name;
  for (int attempt = 0; attempt < 24; ++attempt) {
    name = make(r);
    // insert() both tests and reserves the name. Each retry takes more draws from the caller's
    // stream, so the fields drawn after the name depend on which names were taken before, and thus
    // on the order of generation.
    if (used.insert(name).second) return name;
  }
  // Starts at 2 because the bare name is already taken: a fourth "X" after "X", "X II" and "X III"
  // becomes "X IV".
  for (int n = 2;; ++n) {
    const std::string numbered = name + " " + roman(n);
    if (used.insert(numbered).second) return numbered;
  }
}

std::string plot_of(Rng& r, const std::string& hero) {
  return hero + ", " + pick(r, words::professions) + " from " + pick(r, words::places) + ", " + pick(r, words::quests) +
         ". " + pick(r, words::turns);
}

std::string person_name(Rng& r) {
  return pick(r, words::first_names) + " " + pick(r, words::surname_heads) + pick(r, words::surname_tails);
}

std::string video_key(Rng& r) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string key;
  // The array's size includes the terminating zero, so one is taken off to keep it out of the key.
  for (int i = 0; i < 11; ++i) key += kAlphabet[r.below(sizeof kAlphabet - 1)];
  return key;
}

// Redraws on a repeat, so count must not exceed the number of genres or the loop would not end.
// The order of the result matters: relate() groups titles by the first genre.
std::vector<int> distinct_genres(Rng& r, int count) {
  std::vector<int> out;
  while (static_cast<int>(out.size()) < count) {
    const int g = static_cast<int>(r.skewed(words::genres.size()));
    if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
  }
  return out;
}

void fill_common(Title& t, Rng& r) {
  t.genres = distinct_genres(r, r.between(1, 3));
  // Averaging three draws from 0 to 1 bunches the scores around 6.9 within 4.4 to 9.4. The outer
  // rounding leaves one decimal.
  t.imdb = std::round((4.4 + 5.0 * (r.unit() + r.unit() + r.unit()) / 3.0) * 10) / 10;
  // Follows the imdb score so the two agree roughly: 7.2 gives 72, then 57 to 84 after the offset.
  // The -1 for a missing score lies below the clamp's floor, so it can't be confused with a real
  // one. metascore works the same way.
  t.rt = r.chance(0.9) ? std::clamp(static_cast<int>(t.imdb * 10 + r.between(-15, 12)), 8, 99) : -1;
  t.metascore = r.chance(0.8) ? std::clamp(static_cast<int>(t.imdb * 9 + r.between(-12, 10)), 20, 98) : -1;
  t.votes = r.between(800, 950000);
  t.language = pick(r, words::languages);
  t.country = pick(r, words::countries);
  if (r.chance(0.3)) t.country += ", " + pick(r, words::countries);
  t.omdb = r.chance(0.88);
  t.variant = static_cast<int>(r.below(7));
  t.tagline = r.chance(0.85) ? pick(r, words::taglines) : "";
  t.logo = r.chance(0.3);
  t.popularity = std::round(r.unit() * 1000) / 10 + 0.5;
  t.landscape_pictures = r.between(3, 8);
  t.portrait_pictures = r.between(1, 4);
  t.release_month = r.between(1, 12);
  // Stops at 28 so that the day exists in every month.
  t.release_day = r.between(1, 28);
  if (r.chance(0.45)) {
    const int wins = r.between(1, 9);
    // Nominations are built on top of wins, so they exceed them: 3 wins and a draw of 6 give "3
    // wins & 9 nominations". curate() reads this text, taking a leading "Won" as a major award and
    // "N/A" as none, so both wordings must stay.
    t.awards = (r.chance(0.3) ? "Won 1 " + pick(r, words::award_names) + ". " : std::string()) + std::to_string(wins) +
               " wins & " + std::to_string(wins + r.between(2, 20)) + " nominations";
  } else {
    t.awards = "N/A";
  }
  if (r.chance(0.8)) {
    t.videos.push_back({r.chance(0.1) ? "Vimeo" : "YouTube", "Trailer", video_key(r)});
    // The teaser goes in front, so the first video of a title need not be its trailer.
    if (r.chance(0.5)) t.videos.insert(t.videos.begin(), {"YouTube", "Teaser", video_key(r)});
  } else if (r.chance(0.5)) {
    t.videos.push_back({"YouTube", "Teaser", video_key(r)});
  }
  const int providers = static_cast<int>(r.below(5));
  for (int i = 0; i < providers; ++i) {
    const int p = static_cast<int>(r.below(words::providers.size()));
    // A repeat is skipped before either push, which keeps providers and provider_types the same
    // length with matching positions. A title may thus get fewer than the number drawn.
    if (std::find(t.providers.begin(), t.providers.end(), p) != t.providers.end()) continue;
    t.providers.push_back(p);
    // "flatrate" stands twice to give it double the weight of the other two.
    static constexpr const char* kTypes[] = {"flatrate", "flatrate", "rent", "buy"};
    t.provider_types.push_back(kTypes[r.below(4)]);
  }
  t.in_service = r.chance(0.4);
  // The chance depends on in_service but doesn't require it, so a title can be high_speed without
  // being in service.
  t.high_speed = r.chance(t.in_service ? 0.25 : 0.12);
  t.level30 = r.chance(0.25);
}

// i serves as position, id offset and stream number, so movies must be the first entries of
// titles, in order: movie 0 has id "tt7100001".
Title make_movie(std::uint64_t seed, int i, std::set<std::string>& used) {
  Rng r = Rng::of(seed, kTitleTopic, static_cast<std::uint64_t>(i));
  Title t;
  t.index = i;
  t.id = "tt" + std::to_string(7100001 + i);
  t.type = "movie";
  t.name = unique_name(r, used, movie_name);
  t.original_name = r.chance(0.08) ? pick(r, words::places) + " " + pick(r, words::nouns) : t.name;
  t.year = kLatestYear - static_cast<int>(r.skewed(62));
  t.runtime = r.between(82, 168);
  fill_common(t, r);
  t.plot = plot_of(r, pick(r, words::first_names));
  // Movies use the first five certificates and series those at 4 to 6, so the order of that word
  // list matters and it needs at least seven entries.
  t.rated = std::string(words::ratings_certificates[r.below(5)]);
  t.box_office = r.chance(0.7)
                     ? "$" + std::to_string(r.between(1, 480)) + "," + std::to_string(r.between(100, 999)) + ",000"
                     : "N/A";
  return t;
}

// i counts series alone, while index is the place in titles, after the movies. Adding 10000 to the
// stream number keeps series off the movies' streams as long as movie numbers stay below 10000.
Title make_series(std::uint64_t seed, int i, int index, std::set<std::string>& used) {
  Rng r = Rng::of(seed, kTitleTopic, 10000 + static_cast<std::uint64_t>(i));
  Title t;
  t.index = index;
  t.series = true;
  t.id = "tt" + std::to_string(7200001 + i);
  t.name = unique_name(r, used, series_name);
  t.original_name = t.name;
  const bool mini = r.chance(0.15);
  t.type = mini ? "tvMiniSeries" : "tvSeries";
  t.year = kLatestYear - static_cast<int>(r.skewed(27));
  // Seasons come one a year, so the count is capped to keep the last one within kLatestYear: a
  // series begun in 2023 gets at most 2025 - 2023 + 1 = 3.
  const int seasons = mini ? 1 : std::min(r.between(1, 6), kLatestYear - t.year + 1);
  const bool running = !mini && r.chance(0.45);
  // Zero means still running, which curate() tests for its on-the-air list. Otherwise it is the
  // year of the last season: 2019 with 4 seasons ends in 2022.
  t.end_year = running ? 0 : t.year + seasons - 1;
  t.runtime = r.between(24, 62);
  fill_common(t, r);
  t.plot = plot_of(r, "The " + pick(r, words::plural_nouns));
  t.rated = std::string(words::ratings_certificates[r.between(4, 6)]);
  t.box_office = "N/A";
  for (int s = 1; s <= seasons; ++s) {
    Season season;
    season.number = s;
    const int year = t.year + s - 1;
    // Stopping at month 10 and day 20 leaves room for weekly episodes within the year: the tenth
    // has d = 20 + 63 = 83, and 83 / 29 adds two months, reaching December at the latest.
    const int month = r.between(1, 10);
    const int day = r.between(1, 20);
    season.air_date = iso_date(year, month, day);
    season.description = r.chance(0.9) ? pick(r, words::season_moods) : "";
    const int episodes = mini ? r.between(4, 6) : r.between(6, 10);
    for (int e = 1; e <= episodes; ++e) {
      Episode ep;
      ep.index = e;
      ep.title = s == 1 && e == 1 ? "Pilot" : pick(r, words::episode_words);
      if (e == episodes && r.chance(0.3)) ep.title += " (Part 2)";
      ep.description = plot_of(r, pick(r, words::first_names));
      const int d = day + 7 * (e - 1);
      ep.air_date = iso_date(year, month + d / 29, d % 28 + 1);
      season.episodes.push_back(std::move(ep));
    }
    t.seasons.push_back(std::move(season));
  }
  return t;
}

// The two ids, nm and id, are both derived from i, and generate_catalogue() indexes the person
// under each. Person 3 has "nm7300004" and 41022.
Person make_person(std::uint64_t seed, int i, std::set<std::string>& used) {
  Rng r = Rng::of(seed, kPersonTopic, static_cast<std::uint64_t>(i));
  Person p;
  p.index = i;
  p.nm = "nm" + std::to_string(7300001 + i);
  p.id = 41001 + i * 7;
  p.name = unique_name(r, used, person_name);
  // Taken from the position rather than drawn, so ten people in a row always include six actors,
  // two directors and two writers. cast_everyone() needs all three pools to be non-empty.
  const int roll = i % 10;
  p.department = roll < 6 ? "Acting" : roll < 8 ? "Directing" : "Writing";
  const int born = r.between(1938, 2004);
  p.birthday = iso_date(born, r.between(1, 12), r.between(1, 28));
  // Limited to people born before 1960, with death at 40 or later and not before 1990: born in
  // 1938 gives 1990 as the earliest year, born in 1955 gives 1995.
  if (born < 1960 && r.chance(0.3))
    p.deathday = iso_date(r.between(std::max(born + 40, 1990), 2024), r.between(1, 12), r.between(1, 28));
  p.place = pick(r, words::places) + ", " + pick(r, words::countries);
  std::string slug;
  for (const char c : p.name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) slug += static_cast<char>(c | 0x20);
  // One draw splits three ways: below 0.3 an https address, from there to 0.4 a plain http one,
  // and otherwise the homepage stays empty.
  const double home = r.unit();
  if (home < 0.3)
    p.homepage = "https://www." + slug + ".example";
  else if (home < 0.4)
    p.homepage = "http://" + slug + ".example";
  p.biography = p.name + " was born in " + p.place + " and " + pick(r, words::bio_traits) + ". Colleagues say " +
                p.name.substr(0, p.name.find(' ')) + " " + pick(r, words::bio_traits) + ".";
  p.popularity = std::round(r.unit() * 400) / 10 + 1;
  p.pictures = r.between(2, 10);
  return p;
}

// The rank is joined without a space, so an entry of character_ranks has to bring its own.
std::string character(Rng& r) {
  std::string name = pick(r, words::character_ranks) + pick(r, words::first_names);
  if (r.chance(0.5)) name += " " + pick(r, words::surname_heads) + pick(r, words::surname_tails);
  return name;
}

// Directors, writers and actors for every title, then each person's filmography.
void cast_everyone(Catalogue& c) {
  // These hold positions in c.people, which is also what a Credit stores.
  std::vector<int> actors, directors, writers;
  for (const Person& p : c.people)
    (p.department == "Acting" ? actors : p.department == "Directing" ? directors : writers).push_back(p.index);
  auto choose = [](Rng& r, const std::vector<int>& pool) {
    // Mixes two ways of drawing, so that credits are spread over the pool unevenly instead of
    // giving everyone a similar number.
    return pool[r.chance(0.6) ? r.below(pool.size()) : r.skewed(pool.size())];
  };
  for (Title& t : c.titles) {
    Rng r = Rng::of(c.seed, kCreditTopic, static_cast<std::uint64_t>(t.index));
    std::vector<int> seen;
    auto add = [&](int person, std::string role) {
      t.credits.push_back({person, std::move(role)});
      seen.push_back(person);
    };
    const int director = choose(r, directors);
    add(director, "Director");
    if (r.chance(0.1)) {
      const int second = choose(r, directors);
      if (second != director) add(second, "Director");
    }
    // Skips the check against seen on purpose of the data: one person can hold both a Director and
    // a Writer credit on a title. The filmography loop below therefore has to remove repeats.
    if (r.chance(0.15)) add(director, "Writer");
    const int writer_count = r.between(1, 2);
    for (int w = 0; w < writer_count; ++w) {
      const int writer = choose(r, writers);
      // A person already credited is dropped, not redrawn, so a title can end up with fewer
      // writers or actors than the count drawn.
      if (std::find(seen.begin(), seen.end(), writer) == seen.end()) add(writer, "Writer");
    }
    const int actor_count = r.between(5, 9);
    for (int a = 0; a < actor_count; ++a) {
      const int actor = choose(r, actors);
      if (std::find(seen.begin(), seen.end(), actor) == seen.end()) add(actor, character(r));
    }
    // Credits come in the upstream's loose order: actors first, crew mixed in.
    std::stable_partition(t.credits.begin(), t.credits.end(),
                          [](const Credit& cr) { return cr.role != "Director" && cr.role != "Writer"; });
  }
  for (const Title& t : c.titles)
    for (const Credit& cr : t.credits) {
      auto& films = c.people[static_cast<std::size_t>(cr.person)].titles;
      // Lists a title once per person, even when they have two credits on it.
      if (std::find(films.begin(), films.end(), t.index) == films.end()) films.push_back(t.index);
    }
  // Everyone has at least one credit: people no title chose join a cast of their own.
  for (Person& p : c.people) {
    if (!p.titles.empty()) continue;
    // Multiplying by 7 spreads neighbouring people over different titles, and the remainder keeps
    // the position in range. With 100 titles, person 30 would join title 210 % 100 = 10.
    Title& t = c.titles[static_cast<std::size_t>(p.index * 7 % static_cast<int>(c.titles.size()))];
    // The offset of 100000 keeps these draws apart from the per-title streams of the same topic.
    Rng r = Rng::of(c.seed, kCreditTopic, 100000 + static_cast<std::uint64_t>(p.index));
    t.credits.push_back({p.index, p.department == "Directing" ? "Director"
                                  : p.department == "Writing" ? "Writer"
                                                              : character(r)});
    p.titles.push_back(t.index);
  }
  // Has to follow the loop above, so that the added credits count too. Filmographies run newest
  // first, using the years collect() has already changed, and each title adds 1.5 to popularity:
  // 10.3 with four titles becomes 16.3.
  for (Person& p : c.people) {
    std::stable_sort(p.titles.begin(), p.titles.end(), [&](int a, int b) {
      return c.titles[static_cast<std::size_t>(a)].year > c.titles[static_cast<std::size_t>(b)].year;
    });
    p.popularity = std::round((p.popularity + 1.5 * static_cast<double>(p.titles.size())) * 10) / 10;
  }
}

// Picks related titles among those with the same first genre, movies and series alike. The pool
// holds at least the title itself, so drawing from it is valid.
void relate(Catalogue& c) {
  std::vector<std::vector<int>> by_genre(c.genres.size());
  for (const Title& t : c.titles) by_genre[static_cast<std::size_t>(t.genres.front())].push_back(t.index);
  for (Title& t : c.titles) {
    Rng r = Rng::of(c.seed, kListTopic, 500000 + static_cast<std::uint64_t>(t.index));
    const auto& pool = by_genre[static_cast<std::size_t>(t.genres.front())];
    const int want = r.between(6, 12);
    // The limit on tries ends the search when the genre has too few other titles. The list may
    // then be shorter than wanted, or empty for a title alone in its genre.
    for (int tries = 0; tries < 40 && static_cast<int>(t.related.size()) < want; ++tries) {
      const int other = pool[r.below(pool.size())];
      if (other != t.index && std::find(t.related.begin(), t.related.end(), other) == t.related.end())
        t.related.push_back(other);
    }
  }
}

// Some movies become sequels: a collection renames its later members after the first.
void collect(Catalogue& c) {
  Rng r = Rng::of(c.seed, kCollectionTopic, 0);
  // Movies fill the first movie_count places of titles, so these numbers are positions there.
  std::vector<int> order(static_cast<std::size_t>(c.movie_count));
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = order.size() - 1; i > 0; --i) std::swap(order[i], order[r.below(i + 1)]);
  std::size_t next = 0;
  for (int k = 0; k < kCollectionCount * c.scale; ++k) {
    Collection col;
    col.id = 9101 + k;
    const int size = r.between(2, 4);
    // next runs on through one shuffled order, so no movie joins two collections. There must be at
    // least four movies per collection, as next isn't checked against the end; scale multiplies
    // both counts alike.
    for (int m = 0; m < size; ++m) col.titles.push_back(order[next++]);
    // Sorted before any renaming, so the earliest film lends its name to the others.
    std::sort(col.titles.begin(), col.titles.end(), [&](int a, int b) {
      return c.titles[static_cast<std::size_t>(a)].year < c.titles[static_cast<std::size_t>(b)].year;
    });
    const Title& first = c.titles[static_cast<std::size_t>(col.titles.front())];
    col.name = "The " + first.name + " " + pick(r, words::collection_words);
    // A first film called "The X" would give "The The X Saga"; removing four characters leaves
    // "The X Saga".
    if (col.name.starts_with("The The ")) col.name.erase(0, 4);
    for (std::size_t m = 0; m < col.titles.size(); ++m) {
      Title& t = c.titles[static_cast<std::size_t>(col.titles[m])];
      // The position this collection is about to take in c.collections, not its id.
      t.collection = k;
      if (m > 0) {
        // Only the second film can get the subtitle; the rest are numbered by place, so m = 2
        // gives "X III". The first film keeps its name, which first still refers to.
        t.name = m == 1 && r.chance(0.5) ? first.name + ": Return to " + pick(r, words::places)
                                         : first.name + " " + roman(static_cast<int>(m) + 1);
        t.original_name = t.name;
        // Counts from the previous film's new year, so the order by year holds: 2018 plus 3 is
        // 2021, plus 4 is 2025, and a further film stays at 2025.
        t.year = std::min(kLatestYear, c.titles[static_cast<std::size_t>(col.titles[m - 1])].year + r.between(1, 4));
      }
    }
    c.collections.push_back(std::move(col));
  }
}

// Sorts a copy, highest first, by whichever score the member pointer selects. Ties keep their
// incoming order, and fewer than n ids are returned as they are.
std::vector<int> top(const Catalogue& c, std::vector<int> ids, double Title::*by, std::size_t n) {
  std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
    return c.titles[static_cast<std::size_t>(a)].*by > c.titles[static_cast<std::size_t>(b)].*by;
  });
  if (ids.size() > n) ids.resize(n);
  return ids;
}

// Returns positions in the order of titles, so movies come before series.
template <typename Keep>
std::vector<int> where(const Catalogue& c, Keep keep) {
  std::vector<int> out;
  for (const Title& t : c.titles)
    if (keep(t)) out.push_back(t.index);
  return out;
}

std::vector<int> shuffled(std::vector<int> ids, Rng& r) {
  // Lists of none or one take no draws and come back unchanged.
  for (std::size_t i = ids.size(); i > 1; --i) std::swap(ids[i - 1], ids[r.below(i)]);
  return ids;
}

// Compares bytes, so names beginning with "The" are filed under T.
std::vector<int> by_name(const Catalogue& c, std::vector<int> ids) {
  std::sort(ids.begin(), ids.end(), [&](int a, int b) {
    return c.titles[static_cast<std::size_t>(a)].name < c.titles[static_cast<std::size_t>(b)].name;
  });
  return ids;
}

// Compares genre names, so a spelling absent from c.genres simply matches nothing.
bool has_genre(const Catalogue& c, const Title& t, std::string_view genre) {
  for (const int g : t.genres)
    if (c.genres[static_cast<std::size_t>(g)] == genre) return true;
  return false;
}

// Beyond scale 1 the playlist groups get more playlists of 40 titles of their kind, as many
// as scale 1 has named lists for each step of scale, so the count of lists grows N times.
// Each is a run of one shuffled order, drawn from streams scale 1 never uses.
void add_scaled_playlists(Catalogue& c) {
  constexpr std::size_t kLength = 40;
  struct Group {
    std::vector<NamedList>* playlists;
    const char* name;
    std::vector<int> pool;
    std::size_t next = 0;
  } groups[] = {
      {&c.production, "Originals Shelf", where(c, [](const Title& t) { return t.level30; })},
      {&c.movies, "Movie Night", where(c, [](const Title& t) { return !t.series; })},
      {&c.series, "Series Night", where(c, [](const Title& t) { return t.series; })},
  };
  for (std::size_t g = 0; g < std::size(groups); ++g) {
    // Numbers from 700000 keep clear of curate()'s stream 0 and relate()'s streams from 500000,
    // which share this topic.
    Rng r = Rng::of(c.seed, kListTopic, 700000 + g);
    groups[g].pool = shuffled(std::move(groups[g].pool), r);
  }
  // Must be counted before the loop, because the loop adds to three of these vectors. It also
  // means curate() has to have filled them first.
  const std::size_t per_step = c.lists.size() + c.production.size() + c.movies.size() + c.series.size() +
                               c.playlist_collections.size() + c.genre_lists.size();
  for (int k = 2; k <= c.scale; ++k)
    for (std::size_t j = 0; j < per_step; ++j) {
      Group& group = groups[j % std::size(groups)];
      if (group.pool.empty()) continue;
      // The name holds the scale step and the run within it: k = 2 and j = 4 give "Movie Night
      // 2.2".
      NamedList list{std::string(group.name) + " " + std::to_string(k) + "." + std::to_string(j / 3 + 1), {}};
      // Stops at the pool's size so a small pool doesn't repeat a title within one playlist. The
      // remainder wraps around: with 100 titles the third run takes places 80 to 99, then 0 to 19.
      for (std::size_t i = 0; i < kLength && i < group.pool.size(); ++i)
        list.titles.push_back(group.pool[(group.next + i) % group.pool.size()]);
      group.next += kLength;
      group.playlists->push_back(std::move(list));
    }
}

// The home model turns at most 24 lists and playlists into shelves, genre rows last; the
// numbers here leave room for a few genre shelves.
void curate(Catalogue& c) {
  // One stream serves the shuffles and spotlights below in turn, so adding or moving a shuffle
  // changes the ones after it.
  Rng r = Rng::of(c.seed, kListTopic, 0);
  const auto movies = where(c, [](const Title& t) { return !t.series; });
  const auto series = where(c, [](const Title& t) { return t.series; });
  const auto all = where(c, [](const Title&) { return true; });
  const auto n = static_cast<std::size_t>(c.scale);

  // The end of this function reads c.lists by position, 0 for this list and 2 for
  // "MovieNowPlaying", so new lists belong after those.
  c.lists.push_back({"NewToDRAVE", shuffled(where(c, [](const Title& t) { return t.in_service; }), r)});
  c.lists.push_back({"HighSpeedServer", shuffled(where(c, [](const Title& t) { return t.high_speed; }), r)});
  c.lists.push_back(
      {"MovieNowPlaying", top(c, where(c, [](const Title& t) { return !t.series && t.year >= kLatestYear - 1; }),
                              &Title::popularity, 40 * n)});
  c.lists.push_back(
      {"TV Show On The Air In 7 Todays",
       top(c, where(c, [](const Title& t) { return t.series && t.end_year == 0; }), &Title::popularity, 30 * n)});
  c.lists.push_back({"MoviePopular", top(c, movies, &Title::popularity, 60 * n)});
  c.lists.push_back({"TVShowPopular", top(c, series, &Title::popularity, 40 * n)});
  c.lists.push_back({"MovieTopRated", top(c, movies, &Title::imdb, 50 * n)});
  c.lists.push_back({"Staff Picks", shuffled(where(c, [](const Title& t) { return t.imdb >= 7.6; }), r)});
  // Cut after shuffling, so the picks are a random sample of the well-rated titles rather than the
  // first ones in the catalogue.
  if (c.lists.back().titles.size() > 24 * n) c.lists.back().titles.resize(24 * n);

  const auto originals = where(c, [](const Title& t) { return t.level30; });
  c.production = {
      {"DRAVE+ Originals", originals},
      {"Festival Favourites", top(c, where(c, [](const Title& t) { return t.awards != "N/A"; }), &Title::imdb, 48 * n)},
      {"Family Night", where(c, [&](const Title& t) { return family_title(c, t); })},
      {"Complete Library", all},
      {"Watchlists", top(c, all, &Title::popularity, 20 * n)},
      {"DRAVE+", top(c, originals, &Title::imdb, 30 * n)},
  };
  c.movies = {
      {"Featured",
       top(c, where(c, [](const Title& t) { return !t.series && t.playable(); }), &Title::popularity, 40 * n)},
      {"All Movies A-Z", by_name(c, movies)},
      {"Weekend Featured", shuffled(top(c, movies, &Title::imdb, 80 * n), r)},
      {"Award Winners", where(c, [](const Title& t) { return !t.series && t.awards.starts_with("Won"); })},
      {"Midnight Thrillers",
       where(c,
             [&](const Title& t) { return !t.series && (has_genre(c, t, "Thriller") || has_genre(c, t, "Horror")); })},
      {"Mind Benders",
       where(c,
             [&](const Title& t) { return !t.series && (has_genre(c, t, "Sci-Fi") || has_genre(c, t, "Mystery")); })},
  };
  c.series = {
      {"Series Featured", top(c, series, &Title::popularity, 30 * n)},
      {"All Series A-Z", by_name(c, series)},
      {"Binge-Worthy", where(c, [](const Title& t) { return t.series && t.seasons.size() >= 3; })},
      {"Limited Series", where(c, [](const Title& t) { return t.type == "tvMiniSeries"; })},
      {"Crime Scenes",
       where(c, [&](const Title& t) { return t.series && (has_genre(c, t, "Crime") || has_genre(c, t, "Mystery")); })},
  };
  c.playlist_collections = {
      {"Disney Family Classics",
       top(c, where(c, [&](const Title& t) { return family_title(c, t); }), &Title::imdb, 36 * n)},
      {"Directors' Collection", top(c, where(c, [](const Title& t) { return !t.series; }), &Title::imdb, 24 * n)},
  };
  for (std::size_t g = 0; g < c.genres.size(); ++g) {
    auto ids = top(c,
                   where(c,
                         [&](const Title& t) {
                           return std::find(t.genres.begin(), t.genres.end(), static_cast<int>(g)) != t.genres.end();
                         }),
                   &Title::popularity, 200 * n);
    // Genres without titles get no list, so a position in genre_lists need not equal the genre's
    // position in c.genres.
    if (!ids.empty()) c.genre_lists.push_back({c.genres[g], std::move(ids)});
  }

  static constexpr const char* kSpotlights[] = {"Tonight on DRAVE+", "Big Screen Weekend", "Binge the Season",
                                                "Critics Agree", "Hidden Gems"};
  static constexpr int kOrder[] = {3, 1, 5, 2, 4};
  const auto playable = where(c, [](const Title& t) { return t.playable(); });
  for (int s = 0; s < 5; ++s) {
    Spotlight sp;
    sp.number = s + 1;
    sp.order = kOrder[s];
    sp.title = kSpotlights[s];
    // The third spotlight draws on series and the fourth on the 40 best rated, to suit their
    // titles; the others use playable titles. Each is then cut to 5 to 8 entries, or fewer if the
    // pool is smaller.
    const auto pool = s == 2 ? series : s == 3 ? top(c, all, &Title::imdb, 40) : playable;
    sp.titles = shuffled(pool, r);
    sp.titles.resize(std::min<std::size_t>(sp.titles.size(), static_cast<std::size_t>(r.between(5, 8))));
    c.spotlights.push_back(std::move(sp));
  }

  add_scaled_playlists(c);

  const auto& fresh = c.lists[0].titles;
  c.home_basics.assign(fresh.begin(),
                       fresh.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(24, fresh.size())));
  const auto& now_playing = c.lists[2].titles;
  // Adds up to 12 current movies behind the 24 or fewer new titles, leaving out those already
  // there, so home_basics has at most 36 entries.
  for (std::size_t i = 0; i < now_playing.size() && i < 12; ++i)
    if (std::find(c.home_basics.begin(), c.home_basics.end(), now_playing[i]) == c.home_basics.end())
      c.home_basics.push_back(now_playing[i]);
  c.level30s = originals;
}

void make_providers(Catalogue& c) {
  static constexpr const char* kCountries[] = {"US", "GB", "DE", "FR", "CA"};
  // Goes through the same word list as fill_common(), so the provider numbers stored in a title
  // are positions in c.providers.
  for (std::size_t p = 0; p < words::providers.size(); ++p) {
    Rng r = Rng::of(c.seed, kProviderTopic, p);
    Provider pr;
    pr.id = 8 + static_cast<int>(p) * 29;
    pr.name = std::string(words::providers[p]);
    for (const char* country : kCountries)
      if (r.chance(0.6) || country == std::string_view("US")) pr.countries.push_back(country);
    c.providers.push_back(std::move(pr));
  }
}

}  // namespace

// Returns null for an unknown id. The pointer leads into titles and holds only while that vector
// is not resized or destroyed.
const Title* Catalogue::title(std::string_view id) const {
  const auto it = title_by_id.find(id);
  return it == title_by_id.end() ? nullptr : &titles[static_cast<std::size_t>(it->second)];
}

// Accepts either form of a person's id, "nm7300001" or "41001", and returns null when neither
// matches.
const Person* Catalogue::person(std::string_view id) const {
  const auto it = person_by_id.find(id);
  return it == person_by_id.end() ? nullptr : &people[static_cast<std::size_t>(it->second)];
}

std::string Catalogue::genre_names(const Title& t, std::string_view separator) const {
  std::string out;
  for (const int g : t.genres) {
    if (!out.empty()) out += separator;
    out += genres[static_cast<std::size_t>(g)];
  }
  return out;
}

Catalogue generate_catalogue(std::uint64_t seed, int scale) {
  Catalogue c;
  c.seed = seed;
  // Out-of-range scales are brought to the nearest limit instead of being refused: 0 or less
  // becomes 1.
  c.scale = std::clamp(scale, 1, kMaxScale);
  c.movie_count = kMovieCount * c.scale;
  c.series_count = kSeriesCount * c.scale;
  for (const auto g : words::genres) c.genres.emplace_back(g);
  // Shared by movies and series, so unique_name() keeps the two kinds from drawing the same name.
  // People have a set of their own.
  std::set<std::string> names;
  c.titles.reserve(static_cast<std::size_t>(c.movie_count + c.series_count));
  for (int i = 0; i < c.movie_count; ++i) c.titles.push_back(make_movie(seed, i, names));
  for (int i = 0; i < c.series_count; ++i) c.titles.push_back(make_series(seed, i, c.movie_count + i, names));
  std::set<std::string> people_names;
  for (int i = 0; i < kPeopleCount * c.scale; ++i) c.people.push_back(make_person(seed, i, people_names));
  make_providers(c);
  // Must come before cast_everyone() and curate(): it changes names and years, which
  // filmographies, the A-Z lists and the recent-movie list are sorted or chosen by.
  collect(c);
  cast_everyone(c);
  relate(c);
  curate(c);
  // Runs after the lists are chosen and before the maps are built, so title_by_id takes the ids as
  // they stand after this step.
  apply_title_quirks(c);
  for (Title& t : c.titles) {
    // After collect(): sequels take their years from the films before them.
    t.released = omdb_date(t.year, t.release_month, t.release_day);
    c.title_by_id.emplace(t.id, t.index);
  }
  for (const Person& p : c.people) {
    c.person_by_id.emplace(p.nm, p.index);
    // The plain number can't clash with the key above, which starts with "nm".
    c.person_by_id.emplace(std::to_string(p.id), p.index);
  }
  return c;
}

ListFacts largest_list(const Catalogue& c) {
  ListFacts best;
  const auto consider = [&best](const char* kind, const std::vector<NamedList>& lists) {
    for (const NamedList& l : lists)
      if (l.titles.size() > best.titles) best = {kind, l.name, l.titles.size()};
  };
  consider("list", c.lists);
  consider("production", c.production);
  consider("movies", c.movies);
  consider("series", c.series);
  consider("collections", c.playlist_collections);
  consider("genre", c.genre_lists);
  return best;
}

// Looks at all genres of the title, not just the first. curate() uses it for "Family Night" and
// the family classics.
bool family_title(const Catalogue& c, const Title& t) {
  return has_genre(c, t, "Family") || has_genre(c, t, "Animation");
}

}  // namespace demo
