// The building blocks of the title model shared by the movie model (details.h) and the
// series model (series.h): the readers of upstream title members, the title fields read
// once per build, and the builder of the 35 members every title model starts with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/avail.h"
#include "common/json.h"
#include "common/utf8.h"

namespace quor::api {

// Text rule: the member (two-name lookup) when it is a non-empty string, else "".
std::string_view det_text(const json::Value& obj, std::string_view first, std::string_view second);
// Integer rule: a JSON integer cut to 32 bits; a string that is wholly a decimal integer
// (leading white space and a sign allowed); 0 for anything else.
int det_int(const json::Value& obj, std::string_view first, std::string_view second);

// The members of a title record a model build reads once, and its OMDb record.
struct TitleFields {
  std::string_view title, title_type, poster_url, picture_url, plot, tagline, directors, genres, original_title, logo;
  int start_year = 0, end_year = 0, runtime = 0;
  std::optional<json::Doc> omdb;

  explicit TitleFields(const json::Value& record);
  const json::Value* omdb_root() const { return omdb ? &omdb->root() : nullptr; }
};

// Appends members 1-35 of the title model to `root` (an object of `doc`).
void base_build(const TitleFields& fields, const json::Value* basics, const json::Value& record, json::Doc& doc,
                json::Value& root, std::optional<std::string_view> country, const avail_sets* sets);

// Appends `key` with the cards of the title ids in `ids` (an array; anything else gives []).
void add_cards(json::Doc& doc, json::Value& parent, std::string_view key, const json::Value* basics,
               const json::Value* ids, const avail_sets* sets);
// The short plot of `text`: the text before its first "." at byte 12 or later; without
// any ".", the text before its first "。"; otherwise the whole text.
std::string_view first_sentence(std::string_view text);
// Appends {"key": label, "value": text} to `rows`.
void info_row(json::Doc& doc, json::Value& rows, std::string_view label, std::string_view text);

// The data address of a PNG or JPEG logo in base64, else none.
std::optional<std::string> det_logo(std::string_view base64);
// Equal without regard to the case of ASCII letters.
bool same_letters(std::string_view a, std::string_view b);

// Members of the title model built from the record's lists (details_lists.cc).
json::Value det_providers(json::Doc& doc, const json::Value& record, std::optional<std::string_view> country);
// The cast (directors first, then everyone but writers) and the writers text.
struct CastAndWriters {
  json::Value cast{rapidjson::kArrayType};
  std::string writers;  // ", "-joined, at most 510 bytes
};
CastAndWriters det_cast(json::Doc& doc, const json::Value& record);
// The writers text split at "," with leading spaces stripped and empty pieces dropped.
json::Value det_writers(json::Doc& doc, std::string_view writers);
json::Value det_gallery(json::Doc& doc, const json::Value& record);

// YouTube's watch page of the record's trailer (a trailer, else a teaser), else none.
std::optional<std::string> det_trailer(const json::Value& record);

}  // namespace quor::api
