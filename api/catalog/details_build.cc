/*
 * Reads the members of a title record under either of two spellings and assembles the part of the
 * model that movies and series share. TitleFields takes its views of the record once, and
 * base_build writes the members from them, calling the list builders for arrays such as providers,
 * cast and gallery. The cast is built before the writers and the info rows because one call yields
 * the people for all three. New values are allocated from `doc`, so `root` has to belong to that
 * same document.
 */
#include "api/catalog/details_build.h"

#include <cctype>
#include <charconv>
#include <climits>

#include "api/catalog/cards.h"
#include "api/catalog/profile_catalogue.h"
#include "api/catalog/ratings.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

constexpr std::size_t GENRES_TEXT_SIZE = 512;
constexpr std::size_t GENRE_ITEM_SIZE = 128;
constexpr std::string_view YOUTUBE_WATCH = "https://www.youtube.com/watch?v=";

// A string that is wholly a decimal integer: leading white space and a sign allowed, at
// least one digit, nothing after the digits.
int whole_integer(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // The digits are checked first because from_chars stops at the first other character and would
  // take "12x" as 12. A space after the sign, as in "- 5", gives 0 too.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  unsigned long long n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // More digits than 64 bits can hold give 0, not a cut value.
  if (ec != std::errc()) return 0;
  // Negation is done on the unsigned number and then cut to 32 bits: "-12" becomes 4294967284,
  // which as an int is -12, and "4294967297" becomes 1.
  return static_cast<int>(static_cast<std::uint32_t>(negative ? 0 - n : n));
}

void add(json::Doc& doc, json::Value& obj, std::string_view key, json::Value&& v) {
  json::add(obj, key, std::move(v), doc.alloc());
}
void add(json::Doc& doc, json::Value& obj, std::string_view key, std::string_view s) {
  json::add(obj, key, s, doc.alloc());
}
// An absent value is written as null, so the key is there in both cases.
void add_optional(json::Doc& doc, json::Value& obj, std::string_view key, const std::optional<std::string>& s) {
  add(doc, obj, key, s ? doc.str(*s) : json::Value());
}

// The genre names of `basics` (an object with a "genres"/"Genres" array), else the items
// of the record's comma-separated genres text.
json::Value genre_list(json::Doc& doc, const json::Value* genres, std::string_view record_genres) {
  json::Value list(rapidjson::kArrayType);
  if (genres && genres->IsArray())
    for (const json::Value& g : genres->GetArray())
      if (g.IsString() && g.GetStringLength() > 0) list.PushBack(doc.copy(g), doc.alloc());
  // The record's text is used only when the array yields no name at all, as with ["",3]; the two
  // sources are not mixed.
  if (!list.Empty()) return list;
  std::optional<std::string_view> cursor = record_genres;
  while (cursor) {
    const std::string item = quor_csv_next(cursor, GENRE_ITEM_SIZE);
    const std::string_view kept = utf8_cut(item, item.size());
    if (!kept.empty()) list.PushBack(doc.str(kept), doc.alloc());
  }
  return list;
}

// The order of the tests is the order of the rows, and a row without a value is left out. An
// original title equal to the title adds nothing, and a runtime of 0, which also stands for a
// missing one, gives no row.
json::Value info_rows(json::Doc& doc, const TitleFields& f, std::string_view genres_text, std::string_view writers) {
  json::Value rows(rapidjson::kArrayType);
  if (!f.original_title.empty() && f.original_title != f.title) info_row(doc, rows, "Original title", f.original_title);
  if (!genres_text.empty()) info_row(doc, rows, "Genres", genres_text);
  if (!f.directors.empty()) info_row(doc, rows, "Directors", f.directors);
  if (!writers.empty()) info_row(doc, rows, "Writers", writers);
  if (const auto released = omdb_str(f.omdb_root(), "Released")) info_row(doc, rows, "Released", *released);
  if (f.runtime > 0) info_row(doc, rows, "Runtime", std::to_string(f.runtime) + " min");
  return rows;
}

}  // namespace

// A missing member and an empty one look the same to the caller.
std::string_view det_text(const json::Value& obj, std::string_view first, std::string_view second) {
  return two_names_text(obj, first, second).value_or("");
}

int det_int(const json::Value& obj, std::string_view first, std::string_view second) {
  const json::Value* v = two_names(obj, first, second);
  if (!v) return 0;
  // Numbers outside 32 bits keep their low 32 bits: 4294967297 gives 1. The unsigned test below
  // takes integers too large for a signed 64-bit value; a fraction such as 1.5 matches neither and
  // gives 0.
  if (v->IsInt64()) return static_cast<int>(static_cast<std::uint32_t>(v->GetInt64()));
  if (v->IsUint64()) return static_cast<int>(static_cast<std::uint32_t>(v->GetUint64()));
  if (v->IsString()) return whole_integer(json::as_view(*v));
  return 0;
}

// The text members point into `record`, which must outlive this object. The OMDb document is held
// here instead, so what omdb_root() returns lives as long as these fields.
TitleFields::TitleFields(const json::Value& record)
    : title(det_text(record, "title", "Title")),
      title_type(det_text(record, "titleType", "TitleType")),
      poster_url(det_text(record, "posterUrl", "PosterUrl")),
      picture_url(det_text(record, "pictureUrl", "PictureUrl")),
      plot(det_text(record, "plot", "Plot")),
      tagline(det_text(record, "tagLine", "TagLine")),
      directors(det_text(record, "directors", "Directors")),
      genres(det_text(record, "genres", "Genres")),
      original_title(det_text(record, "originalTitle", "OriginalTitle")),
      logo(det_text(record, "logoBase64", "LogoBase64")),
      start_year(det_int(record, "startYear", "StartYear")),
      end_year(det_int(record, "endYear", "EndYear")),
      runtime(det_int(record, "runtimeMinutes", "RuntimeMinutes")),
      omdb(det_omdb(record)) {}

std::string_view first_sentence(std::string_view text) {
  if (text.find('.') != std::string_view::npos) {
    // Starting at byte 12 passes over an early abbreviation: in "Dr. No meets the spy. Then more."
    // the stop at 2 is ignored and the one at 20 ends the sentence. If the only stops come
    // earlier, the whole text is returned with its stop.
    const auto stop = text.find('.', 12);
    return stop == std::string_view::npos ? text : text.substr(0, stop);
  }
  // Reached only when the text has no "." anywhere; when the ideographic stop is missing too, find
  // gives npos and substr keeps everything.
  return text.substr(0, text.find("\u3002"));
}

void info_row(json::Doc& doc, json::Value& rows, std::string_view label, std::string_view text) {
  json::Value row(rapidjson::kObjectType);
  add(doc, row, "key", label);
  add(doc, row, "value", text);
  rows.PushBack(row, doc.alloc());
}

std::optional<std::string> det_logo(std::string_view base64) {
  if (!base64.starts_with("iVBOR") && !base64.starts_with("/9j/")) return std::nullopt;
  // Only the two prefixes tested above get here, so the first character is enough to tell JPEG
  // from PNG.
  return std::string("data:image/") + (base64.front() == '/' ? "jpeg" : "png") + ";base64," + std::string(base64);
}

// The first trailer ends the search, even after teasers; the first teaser is only remembered and
// used when the list holds no trailer. Videos without a key or from another site are skipped
// before their type is looked at.
std::optional<std::string> det_trailer(const json::Value& record) {
  const json::Value* videos = two_names(record, "videos", "Videos");
  if (!videos || !videos->IsArray()) return std::nullopt;
  std::optional<std::string_view> teaser;
  for (const json::Value& v : videos->GetArray()) {
    const std::string_view key = det_text(v, "key", "Key");
    if (key.empty() || !same_letters(det_text(v, "site", "Site"), "YouTube")) continue;
    const std::string_view type = det_text(v, "type", "Type");
    // The key is encoded as one query value, so "a&b=1" becomes "a%26b%3D1" and adds no parameter.
    if (same_letters(type, "Trailer")) return std::string(YOUTUBE_WATCH) + percent_encode(key);
    if (!teaser && same_letters(type, "Teaser")) teaser = key;
  }
  if (!teaser) return std::nullopt;
  return std::string(YOUTUBE_WATCH) + percent_encode(*teaser);
}

// Makes one card for each accepted id in the order of `ids`, repeats included. An id with no
// basics still gets a card, and `key` is written even when the list comes out empty.
void add_cards(json::Doc& doc, json::Value& parent, std::string_view key, const json::Value* basics,
               const json::Value* ids, const avail_sets* sets) {
  json::Value cards(rapidjson::kArrayType);
  if (ids && ids->IsArray()) {
    for (const json::Value& v : ids->GetArray()) {
      if (!v.IsString() || !quor_is_imdb_id(json::as_view(v))) continue;
      const std::string_view id = json::as_view(v);
      if (!profile_catalogue().allows(id)) continue;  // a Kids profile is shown its own titles
      const json::Value* found = cards_find(basics, id);
      json::Value card = card_from_basics(doc, found, id, sets);
      // The card's own "posterUrl" is removed before the new one is added, because adding does not
      // replace a member and the key would appear twice. The new one holds the basics' own
      // address, or "" when there is none, and becomes the last member.
      json::erase(card, "posterUrl");
      add(doc, card, "posterUrl", found ? det_text(*found, "posterUrl", "PosterUrl") : "");
      cards.PushBack(card, doc.alloc());
    }
  }
  add(doc, parent, key, std::move(cards));
}

// Members are appended, so the order of these calls is the order of keys in the output. Only
// "poster" and "country" can be left out; other missing values are written as "", 0, null or an
// empty list.
void base_build(const TitleFields& f, const json::Value* basics, const json::Value& record, json::Doc& doc,
                json::Value& root, std::optional<std::string_view> country, const avail_sets* sets) {
  const std::string_view imdb = det_text(record, "imDbId", "IMDbId");
  const json::Value* is_tv = two_names(record, "isTVShow", "IsTVShow");
  const std::string_view plot_short = first_sentence(f.plot);
  add(doc, root, "ok", json::Value(true));
  add(doc, root, "imdb", imdb);
  add(doc, root, "title", f.title);
  add(doc, root, "titleType", f.title_type);
  add(doc, root, "originalTitle", f.original_title);
  // Only a JSON true counts, so 1 gives false. The title type is not consulted here, unlike in
  // det_is_tv.
  add(doc, root, "isTVShow", json::Value(is_tv && is_tv->IsBool() && is_tv->GetBool()));
  add(doc, root, "year", json::Value(f.start_year));
  add(doc, root, "endYear", json::Value(f.end_year));
  add(doc, root, "runtime", json::Value(f.runtime));
  if (!f.poster_url.empty()) add(doc, root, "poster", f.poster_url);
  add(doc, root, "backdrop", f.picture_url);
  add(doc, root, "tagline", f.tagline);
  add(doc, root, "directors", f.directors);
  add(doc, root, "plot", f.plot);
  add_optional(doc, root, "logo", det_logo(f.logo));
  // The tagline wins over the short plot; with neither, the headline is "".
  add(doc, root, "headline", f.tagline.empty() ? plot_short : f.tagline);
  add(doc, root, "plotShort", plot_short);
  add_optional(doc, root, "trailerUrl", det_trailer(record));
  add(doc, root, "playEnabled", json::Value(true));
  // Being in either of the two sets is enough.
  add(doc, root, "playable", json::Value(avail_has_quor(sets, imdb) || avail_has_fast(sets, imdb)));
  add(doc, root, "providers", det_providers(doc, record, country));
  if (country) add(doc, root, "country", *country);
  add(doc, root, "ratings", det_ratings_json(doc, det_ratings(record, basics, f.omdb_root())));
  add(doc, root, "spec", det_spec(doc, f.omdb_root()));
  CastAndWriters people = det_cast(doc, record);
  // The cast is moved out of `people`, but its writers text stays and is read again for the info
  // rows.
  add(doc, root, "cast", std::move(people.cast));
  add(doc, root, "writers", det_writers(doc, people.writers));
  add(doc, root, "gallery", det_gallery(doc, record));
  add_cards(doc, root, "similar", basics, two_names(record, "relatedIMDbIds", "RelatedIMDbIds"), sets);
  add(doc, root, "similarTitle", "Similar to \u2013 " + std::string(f.title));
  const json::Value* collection = two_names(record, "collection", "Collection");
  if (collection && collection->IsObject()) {
    json::Value c(rapidjson::kObjectType);
    add(doc, c, "name", det_text(*collection, "name", "Name"));
    add(doc, c, "poster", det_text(*collection, "poster", "Poster"));
    add(doc, c, "backdrop", det_text(*collection, "backdrop", "Backdrop"));
    add_cards(doc, c, "items", basics, two_names(*collection, "imDbs", "ImDbs"), sets);
    add(doc, root, "collection", std::move(c));
  } else {
    add(doc, root, "collection", json::Value());
  }
  // Basics given as an array serve the cards only; genres are taken from it only when it is an
  // object. A "genres" member that is not an array is treated as missing.
  const json::Value* basics_genres = basics && basics->IsObject() ? two_names(*basics, "genres", "Genres") : nullptr;
  if (basics_genres && !basics_genres->IsArray()) basics_genres = nullptr;
  const std::string genres_line = quor_genres_text(basics_genres, f.genres, GENRES_TEXT_SIZE);
  // This is a view of genres_line, which has to stay in scope until info_rows has used it.
  const std::string_view genres_text = utf8_cut(genres_line, genres_line.size());
  add(doc, root, "genreList", genre_list(doc, basics_genres, f.genres));
  add(doc, root, "genres", f.genres);
  add(doc, root, "genresText", genres_text);
  add(doc, root, "info", info_rows(doc, f, genres_text, people.writers));
  add(doc, root, "omdb", json::Value(f.omdb.has_value()));
}

}  // namespace quor::api
