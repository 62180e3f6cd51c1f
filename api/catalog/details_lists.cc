// The members of the title model that come from the record's lists: watch providers,
// cast and writers, and the picture gallery.
#include <algorithm>
#include <cctype>

#include "api/catalog/details_build.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace {

constexpr std::size_t WRITERS_MAX = 510;
// Limit in bytes for one name together with its separator: 255 for the first name, 253 for a later
// one after ", ".
constexpr std::size_t WRITER_PIECE_MAX = 255;
constexpr unsigned GALLERY_MAX = 6;

// Returns null for a missing member and for one that is not an array, so callers need one test.
const json::Value* list_of(const json::Value& record, std::string_view first, std::string_view second) {
  const json::Value* v = two_names(record, first, second);
  return v && v->IsArray() ? v : nullptr;
}

bool has_member(const json::Value& array, std::string_view key, std::string_view value) {
  // An element without `key` compares as "", and so matches an empty `value`.
  return std::any_of(array.Begin(), array.End(),
                     [&](const json::Value& e) { return json::get_str(e, key).value_or("") == value; });
}

// Name and character are compared as a pair: a person with two roles is listed twice, the same
// role given twice only once.
bool in_cast(const json::Value& cast, std::string_view name, std::string_view character) {
  return std::any_of(cast.Begin(), cast.End(), [&](const json::Value& e) {
    return json::get_str(e, "name").value_or("") == name && json::get_str(e, "character").value_or("") == character;
  });
}

// Whether `name` is already one of the ", "-joined names of `writers`.
bool has_writer(std::string_view writers, std::string_view name) {
  while (!writers.empty()) {
    const auto comma = writers.find(", ");
    // Whole names are compared, not parts of the text: "X" is not found in "Xavier, Ann". For the
    // last name comma is npos and substr takes the rest.
    if (writers.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    writers.remove_prefix(comma + 2);
  }
  return false;
}

void add_writer(std::string& writers, std::string_view name) {
  const std::string_view separator = writers.empty() ? "" : ", ";
  name = utf8_cut(name, WRITER_PIECE_MAX - separator.size());
  if (name.empty() || has_writer(writers, name)) return;
  // A name that does not fit is dropped whole, and a later, shorter one may still go in: after 500
  // bytes, 2 for the separator and 9 for the name make 511 and are refused, while a name of 8
  // makes 510 and is kept.
  if (writers.size() + separator.size() + name.size() > WRITERS_MAX) return;
  writers.append(separator).append(name);
}

void add_member(json::Doc& doc, json::Value& cast, const json::Value& entry, std::string_view name,
                std::string_view role, bool director) {
  // The first entry of a pair wins, so its id and photo are the ones shown.
  if (in_cast(cast, name, role)) return;
  json::Value m(rapidjson::kObjectType);
  json::add(m, "name", name, doc.alloc());
  json::add(m, "id", det_text(entry, "idOrName", "IdOrName"), doc.alloc());
  json::add(m, "photo", det_text(entry, "poster", "Poster"), doc.alloc());
  json::add(m, "character", role, doc.alloc());
  json::add(m, "director", json::Value(director), doc.alloc());
  cast.PushBack(m, doc.alloc());
}

}  // namespace

bool same_letters(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from `b` as `a` has.
  // The casts are needed since tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

json::Value det_providers(json::Doc& doc, const json::Value& record, std::optional<std::string_view> country) {
  json::Value out(rapidjson::kArrayType);
  const json::Value* list = list_of(record, "watchProviders", "WatchProviders");
  // Without a country the list is empty; it never falls back to the providers of all countries.
  if (!list || !country) return out;
  for (const json::Value& p : list->GetArray()) {
    if (!p.IsObject() || !same_letters(det_text(p, "countryCode", "CountryCode"), *country)) continue;
    const std::string_view name = det_text(p, "providerName", "ProviderName");
    const std::string_view id = det_text(p, "providerId", "ProviderId");
    // The id alone marks a repeat, and the first entry is kept. Entries without an id share "", so
    // only the first of them gets in, whatever their names.
    if ((name.empty() && id.empty()) || has_member(out, "id", id)) continue;
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "id", id, doc.alloc());
    json::add(entry, "name", name, doc.alloc());
    json::add(entry, "logo", det_text(p, "myProperty", "MyProperty"), doc.alloc());
    json::add(entry, "type", det_text(p, "watchType", "WatchType"), doc.alloc());
    json::add(entry, "priority", json::Value(det_int(p, "displayPriority", "DisplayPriority")), doc.alloc());
    out.PushBack(entry, doc.alloc());
  }
  return out;
}

CastAndWriters det_cast(json::Doc& doc, const json::Value& record) {
  CastAndWriters out;
  const json::Value* casts = list_of(record, "casts", "Casts");
  if (!casts) return out;
  // Two passes over the same list put directors first and keep the record's order within each
  // group: Hero Y, director Z, Hero V gives Z, Y, V. Writers go to the text, not the cast, and are
  // collected in the second pass only.
  for (const bool directors : {true, false}) {
    for (const json::Value& entry : casts->GetArray()) {
      const std::string_view name = det_text(entry, "name", "Name");
      if (!entry.IsObject() || name.empty()) continue;
      const std::string_view role = det_text(entry, "characterOrRole", "CharacterOrRole");
      const bool is_director = same_letters(role, "director");
      if (same_letters(role, "writer")) {
        if (!directors) add_writer(out.writers, name);
      } else if (is_director == directors) {
        // Each entry that is not a writer meets this condition in exactly one of the two passes.
        add_member(doc, out.cast, entry, name, role, is_director);
      }
    }
  }
  return out;
}

json::Value det_writers(json::Doc& doc, std::string_view writers) {
  json::Value out(rapidjson::kArrayType);
  while (true) {
    const auto comma = writers.find(',');
    std::string_view piece = writers.substr(0, comma);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    if (!piece.empty()) out.PushBack(doc.str(piece), doc.alloc());
    // The test comes after the piece is stored, so the last name, which has no comma behind it, is
    // kept. An empty text passes once, stores nothing and gives [].
    if (comma == std::string_view::npos) break;
    writers.remove_prefix(comma + 1);
  }
  return out;
}

json::Value det_gallery(json::Doc& doc, const json::Value& record) {
  json::Value out(rapidjson::kArrayType);
  const json::Value* pictures = list_of(record, "pictures", "Pictures");
  if (!pictures) return out;
  for (const json::Value& p : pictures->GetArray()) {
    // The limit counts pictures kept, not pictures looked at, so skipped ones do not use up
    // places.
    if (out.Size() >= GALLERY_MAX) break;
    const std::string_view url = det_text(p, "url", "Url");
    const int width = det_int(p, "width", "Width");
    const int height = det_int(p, "height", "Height");
    // Only pictures wider than high are kept. A square one is dropped, and so is one without
    // sizes, since both then read as 0.
    if (!p.IsObject() || url.empty() || width <= height) continue;
    json::Value picture(rapidjson::kObjectType);
    json::add(picture, "url", url, doc.alloc());
    json::add(picture, "width", json::Value(width), doc.alloc());
    json::add(picture, "height", json::Value(height), doc.alloc());
    json::add(picture, "language", det_text(p, "language", "Language"), doc.alloc());
    out.PushBack(picture, doc.alloc());
  }
  return out;
}

}  // namespace quor::api
