// The demo catalogue: invented movies, series, people, collections, providers and the
// curated lists of the home page, generated from one seed. The same seed always gives the
// same catalogue; `generate_catalogue` takes a few milliseconds (about a second at scale
// 100). Records here hold facts only; records.h turns them into the JSON shapes the upstream
// services answer with.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

// Counts at scale 1; a catalogue of scale N holds N times as many of each.
inline constexpr int kMovieCount = 420;
inline constexpr int kSeriesCount = 84;
inline constexpr int kPeopleCount = 320;
inline constexpr int kCollectionCount = 24;
inline constexpr int kMaxScale = 100;

struct Credit {
  int person = 0;
  std::string role;  // "Director", "Writer", or the character played
};

struct Episode {
  int index = 0;
  std::string title, description, air_date;
};

struct Season {
  int number = 0;
  std::string air_date, description;
  std::vector<Episode> episodes;
};

struct Video {
  std::string site, type, key;
};

struct Title {
  int index = 0;
  std::string id;  // "tt" and seven digits
  bool series = false;
  std::string type;  // "movie", "tvSeries" or "tvMiniSeries"
  std::string name, original_name, plot, tagline;
  int year = 0, end_year = 0;   // end_year 0: still running (series) or none (movies)
  int runtime = 0;              // minutes (per episode for series)
  std::vector<int> genres;      // indices into Catalogue::genres
  double imdb = 0;              // 0-10
  int rt = -1, metascore = -1;  // percent; -1 when the source has no score
  int votes = 0;
  std::string rated, released, awards, box_office, country, language;
  int release_month = 1, release_day = 1;
  bool omdb = true;  // carries an OMDb record
  int variant = 0;   // 0-6: picks harmless variations in member encoding
  std::vector<Credit> credits;
  std::vector<int> related;  // title indices
  int collection = -1;
  bool logo = false;  // carries "logoBase64"
  std::vector<Video> videos;
  std::vector<int> providers;               // provider indices
  std::vector<std::string> provider_types;  // watch type per provider
  int landscape_pictures = 0, portrait_pictures = 0;
  std::vector<Season> seasons;
  bool in_service = false;  // on the "NewToDRAVE" list: playable from DRAVE+
  bool high_speed = false;  // on the "HighSpeedServer" list
  bool level30 = false;     // in "Level30s"
  double popularity = 0;

  bool playable() const { return in_service || high_speed; }
};

struct Person {
  int index = 0;
  std::string nm;  // "nm" and seven digits
  int id = 0;      // the catalogue's numeric person id
  std::string name, birthday, deathday, place, department, biography, homepage;
  double popularity = 0;
  int pictures = 0;
  std::vector<int> titles;  // filmography, newest first
};

struct Collection {
  int id = 0;
  std::string name;
  std::vector<int> titles;
};

struct Provider {
  int id = 0;
  std::string name;
  std::vector<std::string> countries;
};

// One named id list: an entry of "List", a playlist, or a genre row.
struct NamedList {
  std::string name;
  std::vector<int> titles;
};

struct Spotlight {
  int number = 0;  // identifies its logo image
  int order = 0;
  std::string title;
  std::vector<int> titles;
};

struct Catalogue {
  std::uint64_t seed = 0;
  int scale = 1;
  int movie_count = 0, series_count = 0;
  std::vector<std::string> genres;
  std::vector<Title> titles;  // movies first, then series
  std::vector<Person> people;
  std::vector<Collection> collections;
  std::vector<Provider> providers;
  std::vector<NamedList> lists;                       // the home page "List"
  std::vector<NamedList> production, movies, series;  // the three playlist entries
  // A fourth playlist entry ("CachePlaylist_Collections"), read as productions: its name
  // with "Disney" makes the productions' default rule pick it.
  std::vector<NamedList> playlist_collections;
  std::vector<NamedList> genre_lists;  // "Genre_<name>" entries
  std::vector<Spotlight> spotlights;
  std::vector<int> home_basics;  // titles whose basics ride along in the home page
  std::vector<int> level30s;

  const Title* title(std::string_view id) const;
  // By IMDb person id ("nm...") or by the numeric id.
  const Person* person(std::string_view id) const;
  std::string genre_names(const Title& t, std::string_view separator) const;

  std::map<std::string, int, std::less<>> title_by_id;
  std::map<std::string, int, std::less<>> person_by_id;
};

// `scale` (1 to kMaxScale) multiplies titles, people, collections, playlists and the length
// of every list that grows with the catalogue; scale 1 is the catalogue it always was.
Catalogue generate_catalogue(std::uint64_t seed, int scale = 1);

// The longest named list of the home page: its kind ("list", "production", "movies",
// "series", "collections" or "genre"), name and length.
struct ListFacts {
  std::string kind, name;
  std::size_t titles = 0;
};
ListFacts largest_list(const Catalogue& c);

// A title for the whole family: of genre Family or Animation.
bool family_title(const Catalogue& c, const Title& t);

}  // namespace demo
