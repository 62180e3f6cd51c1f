/*
 * Turns the upstream home page into an ordered list of shelf candidates and a playlist index.
 * home_rows_from_page runs three passes over one HomeRows: curated lists, then playlists, then
 * genres. The passes share one row limit, so an earlier one can leave no room for a later one.
 * Entry fields are read as views through entry_id and entry_value, and rows_add copies them, so
 * the rows do not depend on the page.
 */
#include "api/catalog/home_rows.h"

#include <algorithm>
#include <array>

#include "api/core/text.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// Content fingerprints (djb2) of the values already made into rows; at most 32 are kept.
class Fingerprints {
 public:
  // Each step is h * 33 plus the byte, wrapping modulo 2^64: "a" gives 5381 * 33 + 97 = 177670.
  // The cast keeps bytes above 127 positive where char is signed.
  static std::uint64_t of(std::string_view text) {
    std::uint64_t h = 5381;
    for (const char c : text) h = h * 33 + static_cast<unsigned char>(c);
    return h;
  }
  bool seen(std::uint64_t h) const { return std::find(kept_.begin(), kept_.end(), h) != kept_.end(); }
  void record(std::uint64_t h) {
    if (kept_.size() < MAX) kept_.push_back(h);
  }

 private:
  static constexpr std::size_t MAX = 32;
  std::vector<std::uint64_t> kept_;
};

struct PlaylistKind {
  std::string_view group, prefix, kind;
};

// An identifier without a case of its own falls to "production", even one without the playlist
// prefix, so callers check HOME_PLAYLIST_PREFIX first.
PlaylistKind playlist_kind(std::string_view identifier) {
  if (identifier == "CachePlaylist_Movies") return {"Movies", "movies", "movies"};
  if (identifier == "CachePlaylist_Series") return {"Series", "series", "series"};
  return {"Playlists", "list", "production"};
}

}  // namespace

std::string_view home_playlist_kind(std::string_view identifier) {
  if (!identifier.starts_with(HOME_PLAYLIST_PREFIX)) return {};
  return playlist_kind(identifier).kind;
}

namespace {

// Playlists that are listed in the index but never become shelves.
bool playlist_without_row(std::string_view name) {
  static constexpr std::array<std::string_view, 5> NAMES = {"All Movies A-Z", "All Series A-Z", "Watchlists",
                                                            "DRAVE\xE2\x9E\x95", "DRAVE+"};
  // Names are compared whole and byte for byte, so a name that differs in case or spacing is not
  // held back here.
  return std::find(NAMES.begin(), NAMES.end(), name) != NAMES.end();
}

// Only the value decides what is a repeat, and the first entry gives the shelf its id and title:
// "tt1,tt2" under two identifiers makes one row, while "tt2,tt1" counts as another value.
void add_list_rows(HomeRows& out, const json::Value& page, std::size_t max_rows) {
  const json::Value* list = page_array(page, "List");
  if (!list) return;
  Fingerprints values;
  for (const json::Value& entry : list->GetArray()) {
    const auto value = entry_value(entry);
    if (!value || value->empty()) continue;
    const std::uint64_t fp = Fingerprints::of(*value);
    if (values.seen(fp)) continue;
    values.record(fp);
    if (out.rows.size() >= max_rows) continue;
    const std::string_view identifier = entry_id(entry).value_or("");
    rows_add(out.rows, "list", quor_slugify(identifier, HOME_LIST_SLUG_SIZE), home_list_title(identifier), *value);
  }
}

void add_playlist_entry(HomeRows& out, std::string_view identifier, std::string_view value, std::size_t max_rows,
                        int playlist_cap) {
  const PlaylistKind kind = playlist_kind(identifier);
  // The value is itself a JSON text holding an array. The parsed document has to live until name
  // and ids, which are only views, have been copied in the loop.
  auto playlists = json::Doc::parse(value);
  if (!playlists || !playlists->root().IsArray() || playlists->root().Empty()) return;
  // Counted per entry: with a playlist_cap of 3, Movies and Series can give three rows each, as
  // long as max_rows allows.
  int made = 0;
  for (const json::Value& p : playlists->root().GetArray()) {
    const auto name = two_names_text(p, "Key", "key");
    const auto ids = two_names_text(p, "Value", "value");
    if (!name || name->empty() || !ids || ids->empty()) continue;
    const bool listed = std::any_of(out.playlists.begin(), out.playlists.end(),
                                    [&](const home_playlist& e) { return e.name == *name && e.kind == kind.kind; });
    // Indexed before the row checks, and the loop goes on past the caps, so a playlist without a
    // shelf is still listed. One name under both Movies and Series gives two index entries.
    if (!listed) out.playlists.push_back({std::string(*name), std::string(kind.kind)});
    if (playlist_without_row(*name) || made >= playlist_cap || out.rows.size() >= max_rows) continue;
    rows_add(out.rows, kind.group, std::string(kind.prefix) + "-" + quor_slugify(*name, HOME_PLAYLIST_SLUG_SIZE), *name,
             *ids);
    ++made;
  }
}

void add_playlist_rows(HomeRows& out, const json::Value* extent, std::size_t max_rows, int playlist_cap) {
  for (const json::Value& entry : extent->GetArray()) {
    const auto identifier = entry_id(entry);
    const auto value = entry_value(entry);
    if (!identifier || !identifier->starts_with(HOME_PLAYLIST_PREFIX) || !value || value->empty()) continue;
    add_playlist_entry(out, *identifier, *value, max_rows, playlist_cap);
  }
}

// Repeats are found by identifier, not by value, so two genres with the same titles can both get a
// row. An entry with an empty value is skipped before it is recorded, so a later entry of that
// genre still counts.
void add_genre_rows(HomeRows& out, const json::Value* extent, std::size_t max_rows) {
  Fingerprints genres;
  for (const json::Value& entry : extent->GetArray()) {
    const auto identifier = entry_id(entry);
    const auto value = entry_value(entry);
    if (!identifier || !identifier->starts_with(HOME_GENRE_PREFIX) || !value || value->empty()) continue;
    const std::uint64_t fp = Fingerprints::of(*identifier);
    if (genres.seen(fp)) continue;
    genres.record(fp);
    if (out.rows.size() >= max_rows) continue;
    const std::string_view name = identifier->substr(HOME_GENRE_PREFIX.size());
    rows_add(out.rows, "Genres", home_genre_row_id(name), name, *value);
  }
}

}  // namespace

void rows_add(std::vector<home_row>& rows, std::string_view group, std::string_view id, std::string_view title,
              std::string_view ids) {
  // Reserving on the first row spares the vector its early regrowths.
  if (rows.capacity() == 0) rows.reserve(32);
  rows.push_back({std::string(group), std::string(id), std::string(title), std::string(ids)});
}

HomeRows home_rows_from_page(const json::Value& page, int max_rows, int playlist_cap) {
  HomeRows out;
  // A negative limit becomes 0; cast directly it would turn into a huge size. With 0 no rows are
  // made, but the playlist index is still filled.
  const std::size_t max = static_cast<std::size_t>(std::max(max_rows, 0));
  // The order decides who gets the room: with max_rows 10, eight list rows leave two for playlists
  // and genres together.
  add_list_rows(out, page, max);
  if (const json::Value* extent = page_array(page, "ExtentList")) {
    add_playlist_rows(out, extent, max, playlist_cap);
    add_genre_rows(out, extent, max);
  }
  return out;
}

// An unknown identifier comes back as the same view, so the caller's text must outlive the result.
std::string_view home_list_title(std::string_view identifier) {
  if (identifier == "NewToDRAVE") return "New to DRAVE+";
  if (identifier == "HighSpeedServer") return "High Speed Server";
  if (identifier == "MovieNowPlaying") return "In Cinemas Now";
  if (identifier == "TV Show On The Air In 7 Todays") return "On the Air This Week";
  return identifier;
}

std::optional<std::string_view> entry_id(const json::Value& entry) { return two_names_text(entry, "Id", "id"); }
std::optional<std::string_view> entry_value(const json::Value& entry) {
  return two_names_text(entry, "Value", "value");
}

std::optional<std::string_view> spotlight_items(const json::Value& spotlight) {
  return two_names_text(spotlight, "Items", "items");
}

const json::Value* page_array(const json::Value& page, std::string_view name) {
  const json::Value* v = page.IsObject() ? json::get(page, name) : nullptr;
  return v && v->IsArray() ? v : nullptr;
}

// Both the genre rows and the genre index take their ids from here; the index finds a genre's
// shelf only because the two are equal.
std::string home_genre_row_id(std::string_view genre) { return "genre-" + quor_slugify(genre, HOME_LIST_SLUG_SIZE); }

}  // namespace quor::api
