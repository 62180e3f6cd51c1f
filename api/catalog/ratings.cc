/*
 * Turns the differently shaped scores of a title into fractions and picks one for each source.
 * det_omdb yields the embedded record, which must outlive the views omdb_str returns; det_ratings
 * then tries the sources in turn, using -1 as the sign that the next may be asked. det_spec copies
 * plain facts out of the same record.
 */
#include "api/catalog/ratings.h"

#include <algorithm>

#include "api/catalog/cards.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace {

// The leading decimal number of a text; 0 when it has none.
double leading_number(std::string_view text) {
  if (text.empty()) return 0;
  // The value refers to the text without copying it, so it must not be kept beyond this call.
  const json::Value v(rapidjson::StringRef(text.data(), static_cast<rapidjson::SizeType>(text.size())));
  return rating_value(v).value_or(0);
}

// A number, or a string whose leading part reads as a number; 0 otherwise.
double score_value(const json::Value* v) { return v ? rating_value(*v).value_or(0) : 0; }

}  // namespace

std::optional<json::Doc> det_omdb(std::string_view text) {
  if (!text.starts_with('{')) return std::nullopt;
  auto doc = json::Doc::parse(text);
  if (!doc || !doc->root().IsObject()) return std::nullopt;
  return doc;
}

std::optional<json::Doc> det_omdb(const json::Value& record) {
  const auto text = two_names_text(record, "extension1", "Extension1");
  return text ? det_omdb(*text) : std::nullopt;
}

std::optional<std::string_view> omdb_str(const json::Value* omdb, std::string_view name) {
  if (!omdb) return std::nullopt;
  const json::Value* v = json::get(*omdb, name);
  if (!v) return std::nullopt;
  // An array counts as present but has no single text, so det_spec writes it as "".
  if (v->IsArray()) return std::string_view("");
  if (!v->IsString()) return std::nullopt;
  const std::string_view text = json::as_view(*v);
  if (text.empty() || text == "N/A" || text == "n/a") return std::nullopt;
  return text;
}

double rating_of(const json::Value* basics, std::string_view source) {
  if (!basics || !basics->IsObject()) return -1;
  const json::Value* ratings = two_names(*basics, "ratings", "Ratings");
  if (!ratings || !ratings->IsObject()) return -1;
  const json::Value* v = json::get(*ratings, source);
  const std::optional<double> n = v ? rating_value(*v) : std::nullopt;
  // Zero is treated as no score, which lets det_ratings go on to the next source.
  if (!n || *n <= 0) return -1;
  return std::min(*n, 1.0);
}

double rating_from_omdb(const json::Value* omdb, std::string_view source) {
  const json::Value* list = omdb ? json::get(*omdb, "Ratings") : nullptr;
  if (!list || !list->IsArray()) return -1;
  for (const json::Value& entry : list->GetArray()) {
    if (json::get_str(entry, "Source").value_or("") != source) continue;
    const std::string_view value = json::get_str(entry, "Value").value_or("");
    if (value.empty()) continue;
    const double n = leading_number(value);
    // "87%" gives 0.87. Percentages are not capped, so "150%" gives 1.5.
    if (value.find('%') != std::string_view::npos) return n / 100;
    if (const auto slash = value.find('/'); slash != std::string_view::npos) {
      const double scale = leading_number(value.substr(slash + 1));
      // "8.8/10" gives 0.88. With a scale of 0, as in "7/0", the loop moves on to a later entry of
      // the same source.
      if (scale > 0) return std::min(n / scale, 1.0);
    }
  }
  return -1;
}

TitleRatings det_ratings(const json::Value& record, const json::Value* basics, const json::Value* omdb) {
  TitleRatings r{rating_of(basics, SOURCE_IMDB), rating_of(basics, SOURCE_ROTTEN),
                 rating_of(basics, SOURCE_METACRITIC)};
  // Each fallback runs only while the score is negative, so a value found earlier is never
  // replaced.
  if (r.imdb < 0) r.imdb = rating_from_omdb(omdb, SOURCE_IMDB);
  if (r.rt < 0) r.rt = rating_from_omdb(omdb, SOURCE_ROTTEN);
  if (r.metacritic < 0) r.metacritic = rating_from_omdb(omdb, SOURCE_METACRITIC);
  if (r.imdb < 0) {
    // A record score of 0 counts as missing: with an OMDb "imdbRating" of "6.9" the result is
    // 0.69.
    if (const double own = score_value(two_names(record, "imDbRating", "ImDbRating")); own > 0)
      r.imdb = own / 10;
    else if (const double omdb_score = leading_number(omdb_str(omdb, "imdbRating").value_or("")); omdb_score > 0)
      r.imdb = omdb_score / 10;
  }
  // "61" becomes 0.61. Rotten Tomatoes has no such single-value fallback and stays at -1.
  if (r.metacritic < 0)
    if (const double meta = leading_number(omdb_str(omdb, "Metascore").value_or("")); meta > 0)
      r.metacritic = meta / 100;
  return r;
}

json::Value det_ratings_json(json::Doc& doc, const TitleRatings& ratings) {
  json::Value out(rapidjson::kObjectType);
  json::add(out, "imdb", json::Value(ratings.imdb), doc.alloc());
  json::add(out, "rt", json::Value(ratings.rt), doc.alloc());
  json::add(out, "metacritic", json::Value(ratings.metacritic), doc.alloc());
  return out;
}

json::Value det_spec(json::Doc& doc, const json::Value* omdb) {
  static constexpr std::pair<std::string_view, std::string_view> kFacts[] = {
      {"rated", "Rated"},   {"released", "Released"},   {"actors", "Actors"},
      {"awards", "Awards"}, {"boxOffice", "BoxOffice"}, {"country", "Country"}};
  json::Value spec(rapidjson::kObjectType);
  for (const auto& [key, member] : kFacts)
    if (const auto value = omdb_str(omdb, member)) json::add(spec, key, *value, doc.alloc());
  return spec;
}

}  // namespace quor::api
