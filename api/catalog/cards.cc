/*
 * Turns basics objects into card records: the object is copied into the caller's document, its
 * normalised members are replaced, gaps are filled and the availability marks are added. Building
 * one card makes no request; the single-card and list functions fetch the basics first, pick each
 * title's object by id and pass it to that builder. Cards use the allocator of the caller's
 * document, so the document has to outlive them.
 */
#include "api/catalog/cards.h"

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_set>
#include <vector>

#include "api/catalog/basics.h"
#include "api/catalog/title_ids.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

namespace {

constexpr std::string_view IMDB_SOURCE = "Internet Movie Database";

// Removes every member called `name`, then appends it: the member moves to the end.
void set(json::Value& card, std::string_view name, json::Value&& v, json::Allocator& a) {
  // An object may carry the same name twice, as in {"imDbId":"x","imDbId":"y"}, so erasing goes on
  // until none is left; otherwise an old value would remain beside the new one.
  while (json::erase(card, name)) {
  }
  json::add(card, name, std::move(v), a);
}

// The text is copied into the document's allocator, so `s` need not outlive the call.
void set(json::Value& card, std::string_view name, std::string_view s, json::Allocator& a) {
  set(card, name, json::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), a), a);
}

// Appends `name` only when the card has no member of that exact name.
void fill(json::Value& card, std::string_view name, json::Value&& v, json::Allocator& a) {
  // A member that is null counts as present: "year":null stays null and does not become 0.
  if (!json::get(card, name)) json::add(card, name, std::move(v), a);
}

// Upstream gives a fraction, which is scaled to ten: "0.81" becomes 8.1. A missing or unreadable
// rating gives 0.
double imdb_rating(const json::Value& basics) {
  const json::Value* ratings = two_names(basics, "ratings", "Ratings");
  if (!ratings || !ratings->IsObject()) return 0;
  const json::Value* imdb = json::get(*ratings, IMDB_SOURCE);
  if (!imdb) return 0;
  return rating_value(*imdb).value_or(0) * 10;
}

}  // namespace

// from_chars takes neither leading white space nor a plus sign, so both are removed first. Text
// after the number is ignored ("  0.5 " gives 0.5). It does accept "nan" and "inf", which is why
// the result is also checked for being finite.
std::optional<double> rating_value(const json::Value& v) {
  if (v.IsNumber()) {
    const double d = v.GetDouble();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
  }
  if (!v.IsString()) return std::nullopt;
  std::string_view text = json::as_view(v);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
    text.remove_prefix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double d = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec != std::errc() || end == text.data() || !std::isfinite(d)) return std::nullopt;
  return d;
}

json::Value card_from_basics(json::Doc& doc, const json::Value* basics, std::string_view id, const avail_sets* sets) {
  json::Allocator& a = doc.alloc();
  // Anything but an object is treated like missing basics.
  if (basics && !basics->IsObject()) basics = nullptr;
  json::Value card = basics ? json::Value(*basics, a) : json::Value(rapidjson::kObjectType);

  // The caller's id wins over the one in the basics, and the marks below are looked up by this
  // same id.
  const std::string settled(!id.empty() ? id : basics ? basics_id(*basics).value_or("") : std::string_view());
  set(card, "imDbId", settled, a);
  set(card, "imdb", settled, a);

  // A null value takes the place of missing basics, so the lookups below need no separate branch.
  // They read the source object, not the card, whose members are being replaced.
  static const json::Value none;
  const json::Value& b = basics ? *basics : none;
  const auto poster_url = two_names_text(b, "posterUrl", "PosterUrl");
  const auto picture_url = two_names_text(b, "pictureUrl", "PictureUrl");
  // An empty or non-text poster falls back to the picture: "posterUrl":"" with "pictureUrl":"L"
  // gives the poster "L".
  const std::string_view poster = poster_url && !poster_url->empty() ? *poster_url : picture_url.value_or("");
  set(card, "poster", poster, a);
  set(card, "posterUrl", poster, a);
  set(card, "pictureUrl", picture_url.value_or(""), a);

  const bool series = two_names_flag(b, "isTVShow", "IsTVShow");
  // Existing values stay whatever their type, so "isTVShow":1 remains 1; `tv` is the normalised
  // form.
  fill(card, "title", json::Value("", a), a);
  fill(card, "plot", json::Value("", a), a);
  fill(card, "year", json::Value(0), a);
  fill(card, "duration", json::Value(0), a);
  fill(card, "isTVShow", json::Value(series), a);

  const json::Value* genres = two_names(b, "genres", "Genres");
  if (!genres || !genres->IsArray()) set(card, "genres", json::Value(rapidjson::kArrayType), a);
  const json::Value* ratings = two_names(b, "ratings", "Ratings");
  if (!ratings || !ratings->IsObject()) set(card, "ratings", json::Value(rapidjson::kObjectType), a);

  set(card, "rating", json::Value(imdb_rating(b)), a);
  set(card, "tv", json::Value(series ? 1 : 0), a);
  const bool in_quor = avail_has_quor(sets, settled);
  const bool in_fast = avail_has_fast(sets, settled);
  set(card, "inDraveQuor", json::Value(in_quor), a);
  set(card, "inHighSpeed", json::Value(in_fast), a);
  set(card, "hosted", json::Value(in_quor || in_fast ? 1 : 0), a);
  return card;
}

json::Value card_for_id(json::Doc& doc, std::string_view id, const avail_sets* sets) {
  if (id.empty()) return card_from_basics(doc, nullptr, "", sets);
  const CardsBasics fetched = cards_basics(id);
  // When the fetch brought nothing, the lookup gives null and the card holds just the id and empty
  // values.
  return card_from_basics(doc, cards_find(&fetched.doc.root(), id), id, sets);
}

json::Value cards_array(json::Doc& doc, std::string_view ids, int max_count, const avail_sets* sets) {
  json::Value cards(rapidjson::kArrayType);
  if (ids.empty()) return cards;

  std::vector<std::string> retained;
  std::unordered_set<std::string> seen;
  // Returning false ends the walk. Repeats do not count towards the limit: "tt1,tt1,tt2,tt3" with
  // a limit of 2 retains tt1 and tt2.
  title_ids_each(ids, [&](const std::string& id) {
    if (seen.insert(id).second) retained.push_back(id);
    return max_count <= 0 || retained.size() < static_cast<std::size_t>(max_count);
  });
  if (retained.empty()) return cards;

  std::string joined;
  for (const std::string& id : retained) {
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  const CardsBasics fetched = cards_basics(joined);
  // Walking the retained ids, not the reply, gives the caller's order. The limit was applied
  // before the fetch, so titles without basics are not replaced by later ones.
  for (const std::string& id : retained) {
    if (const json::Value* basics = cards_find(&fetched.doc.root(), id))
      cards.PushBack(card_from_basics(doc, basics, id, sets), doc.alloc());
  }
  return cards;
}

const json::Value* cards_find(const json::Value* root, std::string_view id) {
  // The result points into `root` and is valid only as long as that array is. An empty id is
  // refused here, as it would otherwise match an object whose id is "".
  if (!root || !root->IsArray() || id.empty()) return nullptr;
  for (const json::Value& basics : root->GetArray())
    if (basics.IsObject() && basics_id(basics) == id) return &basics;
  return nullptr;
}

}  // namespace quor::api
