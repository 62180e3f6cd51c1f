/*
 * Turns a title's basics into the card the home model shows. The builder fills a bmap through
 * bmap_put, and card_for looks an id up there or takes the basics directly, then adds marks from
 * the sets in the context. Text is copied into the model's allocator, so a finished card does not
 * depend on the basics, whereas the index holds bare pointers into them.
 */
#include "api/catalog/home_card.h"

#include <array>

#include "api/catalog/cards.h"
#include "api/catalog/home_rows.h"
#include "api/catalog/title_ids.h"
#include "api/core/text.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// The order here is the order in the card, and the first entry is the one that gives the rating.
constexpr std::array<std::string_view, 3> RATING_SOURCES = {"Internet Movie Database", "Rotten Tomatoes", "Metacritic"};

json::Value text(std::string_view s, json::Allocator& a) {
  return json::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a);
}

// Missing text becomes "", so the member is present in every full card.
json::Value text_of(const json::Value& basics, std::string_view first, std::string_view second, json::Allocator& a) {
  return text(two_names_text(basics, first, second).value_or(""), a);
}

// Only a JSON integer counts: 2001.0 and "100" both give 0.
json::Value integer_of(const json::Value& basics, std::string_view first, std::string_view second) {
  const json::Value* v = two_names(basics, first, second);
  return json::Value(static_cast<int64_t>(v && v->IsInt64() ? v->GetInt64() : 0));
}

json::Value genres_of(const json::Value& basics, json::Allocator& a) {
  json::Value out(rapidjson::kArrayType);
  const json::Value* genres = two_names(basics, "Genres", "genres");
  if (!genres || !genres->IsArray()) return out;
  // Each string is copied with the model's allocator, because the basics belong to another
  // document.
  for (const json::Value& g : genres->GetArray())
    if (g.IsString() && g.GetStringLength() > 0) out.PushBack(json::Value(g, a), a);
  return out;
}

// Each source's value where it is a number or numeric text and not negative; the first
// source's value becomes the rating (times ten).
json::Value ratings_of(const json::Value& basics, double& rating, json::Allocator& a) {
  json::Value out(rapidjson::kObjectType);
  // Set before the early return, so the caller gets 0 when there are no ratings.
  rating = 0;
  const json::Value* ratings = two_names(basics, "Ratings", "ratings");
  if (!ratings || !ratings->IsObject()) return out;
  for (const std::string_view source : RATING_SOURCES) {
    const json::Value* v = json::get(*ratings, source);
    const auto value = v ? rating_value(*v) : std::nullopt;
    if (!value || *value < 0) continue;
    out.AddMember(rapidjson::StringRef(source.data(), source.size()), json::Value(*value), a);  // a literal
    // For example, 0.55 becomes 5.5. If this source was skipped above, the rating stays 0.
    if (source == RATING_SOURCES[0]) rating = *value * 10;
  }
  return out;
}

}  // namespace

// Accepts a view so that, with is_transparent, a lookup needs no temporary std::string.
std::size_t bmap::Hash::operator()(std::string_view s) const { return static_cast<std::size_t>(quor_hash(s)); }

// Null means the id is not indexed, which card_for turns into the reduced card.
const json::Value* bmap_get(const bmap& map, std::string_view id) {
  const auto it = map.slots.find(id);
  return it == map.slots.end() ? nullptr : it->second;
}

bool bmap_put(bmap& map, std::string_view id, const json::Value* basics) {
  // Looked up before the size check, so a full index still accepts new basics for an id it already
  // has.
  if (const auto it = map.slots.find(id); it != map.slots.end()) {
    it->second = basics;
    return true;
  }
  if (map.slots.size() >= BMAP_MAX_KEYS) return false;
  map.slots.emplace(std::string(id), basics);
  return true;
}

// Member names are string literals, so the card refers to them instead of copying them: a
// large model holds thousands of cards.
json::Value card_for(const card_context& ctx, const json::Value* basics, std::string_view id) {
  json::Allocator& a = ctx.doc.alloc();
  // AddMember moves its value out, so each of the two id members gets its own copy.
  const json::Value id_value = text(id, a);
  json::Value card(rapidjson::kObjectType);
  card.AddMember("imdb", json::Value(id_value, a), a);
  card.AddMember("imDbId", json::Value(id_value, a), a);
  card.AddMember("inDraveQuor", avail_has_quor(&ctx.sets, id), a);
  card.AddMember("inHighSpeed", avail_has_fast(&ctx.sets, id), a);
  if (basics && basics->IsObject()) {
    const json::Value& b = *basics;
    card.AddMember("title", text_of(b, "Title", "title", a), a);
    const auto poster_url = two_names_text(b, "PosterUrl", "posterUrl");
    const auto picture_url = two_names_text(b, "PictureUrl", "pictureUrl");
    // An empty poster counts as missing: "" with picture "L" gives "L" for both "poster" and
    // "posterUrl".
    const std::string_view poster = poster_url && !poster_url->empty() ? *poster_url : picture_url.value_or("");
    card.AddMember("poster", text(poster, a), a);
    card.AddMember("posterUrl", text(poster, a), a);
    card.AddMember("pictureUrl", text(picture_url.value_or(""), a), a);
    card.AddMember("plot", text_of(b, "Plot", "plot", a), a);
    card.AddMember("year", integer_of(b, "Year", "year"), a);
    card.AddMember("duration", integer_of(b, "Duration", "duration"), a);
    const bool series = two_names_flag(b, "IsTVShow", "isTVShow");
    card.AddMember("tv", series ? 1 : 0, a);
    card.AddMember("isTVShow", series, a);
    card.AddMember("genres", genres_of(b, a), a);
    double rating = 0;
    // Must come before "rating" is added, because ratings_of fills it in.
    card.AddMember("ratings", ratings_of(b, rating, a), a);
    card.AddMember("rating", rating, a);
  }
  card.AddMember("hosted", title_ids_has(ctx.hosted, id) ? 1 : 0, a);
  return card;
}

json::Value card_for(const card_context& ctx, std::string_view id) {
  return card_for(ctx, bmap_get(ctx.basics, id), id);
}

}  // namespace quor::api
