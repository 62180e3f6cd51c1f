/*
 * Fills the parts of the search answer that do not come from the upstream title search. Each
 * builder returns a JSON array made with the caller's document and answers an empty array when its
 * source is missing or unreadable, so a broken section does not fail the whole search. Year cards
 * and suggestions share one path: catalogue_ids collects ids from the playlists, cards_basics
 * supplies their records, and these are filtered by year or compared with the query.
 */
#include "api/catalog/search_sections.h"

#include <algorithm>
#include <unordered_set>

#include "api/catalog/basics.h"
#include "api/catalog/cards.h"
#include "api/catalog/home_sections.h"
#include "api/catalog/homepage.h"
#include "api/catalog/people.h"
#include "api/catalog/playlists.h"
#include "api/catalog/title_ids.h"
#include "api/core/cache.h"
#include "api/core/files.h"
#include "api/core/request.h"
#include "api/core/two_names.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// A missing member reads as empty text, so callers need to test for emptiness only.
std::string_view text_of(const json::Value& obj, std::string_view first, std::string_view second) {
  return two_names_text(obj, first, second).value_or("");
}

// A year member: a number, or a string that begins with one; 0 otherwise.
int year_of(const json::Value& basics) {
  const json::Value* v = two_names(basics, "year", "Year");
  if (!v) return 0;
  if (v->IsInt()) return v->GetInt();
  if (v->IsNumber()) return static_cast<int>(v->GetDouble());
  if (!v->IsString()) return 0;
  int year = 0;
  for (const char c : json::as_view(*v)) {
    // Stopping once the value is above SS_YEAR_MAX keeps long digit strings from overflowing: the
    // largest value reachable is 2100 * 10 + 9 = 21009. "1966-1970" ends at the hyphen and gives
    // 1966.
    if (c < '0' || c > '9' || year > SS_YEAR_MAX) break;
    year = year * 10 + (c - '0');
  }
  return year;
}

// The distinct ids of every playlist of the playlists model, kind by kind, at most `max`.
std::string catalogue_ids(std::size_t max) {
  // `kinds`, `lists` and the id texts are read out of this model's document, so the model has to
  // live until the loops are done.
  const PlaylistsModel model = pl_model();
  if (!model.doc) return {};
  std::unordered_set<std::string> seen;
  std::string out;
  const json::Value* kinds = json::get(model.doc->root(), "kinds");
  if (!kinds || !kinds->IsArray()) return {};
  for (const json::Value& group : kinds->GetArray()) {
    const json::Value* lists = json::get(group, "playlists");
    if (!lists || !lists->IsArray()) continue;
    for (const json::Value& list : lists->GetArray()) {
      const std::string_view ids = json::get_str(list, "ids").value_or("");
      title_ids_each(ids, [&](const std::string& id) {
        // The cap is tested before the insert, so at most `max` ids are kept; the outer loops may
        // still visit further lists, but nothing more is added from them.
        if (seen.size() >= max) return false;
        // A repeated id keeps the place of its first appearance and does not count towards the
        // cap.
        if (!seen.insert(id).second) return true;
        if (!out.empty()) out += ',';
        out += id;
        return true;
      });
    }
  }
  return out;
}

}  // namespace

// Resolves the query to a person id, fetches that person's record and copies a few members from
// it. Any step that fails gives an empty array, and a record without a name counts as nobody.
json::Value ss_people(json::Doc& doc, std::string_view query) {
  json::Value out(rapidjson::kArrayType);
  if (query.empty() || ss_year(query) || pp_num_ok(query)) return out;
  const auto id = pp_resolve(query);
  if (!id) return out;
  const QuorCacheReply reply = pp_fetch_detail(id->id);
  if (!reply.ok()) return out;
  const auto record = json::Doc::parse(*reply.body);
  if (!record || !record->root().IsObject()) return out;
  const json::Value& r = record->root();
  const std::string_view name = text_of(r, "name", "Name");
  if (name.empty()) return out;
  json::Allocator& a = doc.alloc();
  json::Value person(rapidjson::kObjectType);
  const std::string_view imdb = text_of(r, "imDbId", "IMDbId");
  json::add(person, "name", name, a);
  // Falls back to the id the resolver found when the record itself carries none.
  json::add(person, "imdb", imdb.empty() ? std::string_view(id->id) : imdb, a);
  person.AddMember("id", static_cast<std::int64_t>(pp_id_reading(two_names(r, "id", "ID"))), a);
  const std::string_view profile = text_of(r, "profileUrl", "ProfileUrl");
  // A missing picture, or one refused by pp_picture_ok, is written as null, so the member is
  // present either way.
  json::add(person, "profile", pp_picture_ok(profile) ? doc.str(profile) : json::Value(), a);
  const std::string_view known = text_of(r, "knownForDepartment", "KnownForDepartment");
  json::add(person, "knownForDepartment", known.empty() ? json::Value() : doc.str(known), a);
  out.PushBack(person, a);
  return out;
}

json::Value ss_genres(json::Doc& doc, std::string_view query) {
  json::Value out(rapidjson::kArrayType);
  // Such a query could match no genre, so the home page is not loaded for it.
  if (ss_words(query).empty()) return out;
  std::string message;
  // The text in `message` is dropped on purpose of this section: without a home page there are
  // simply no genres to offer.
  const auto page = homepage_doc(quor_request_profile(), message);
  if (!page) return out;
  json::Doc index;
  // The list is built with `index`, which is gone when the function returns, so matching genres
  // are made anew in `doc` instead of being moved out of the list.
  json::Value all = home_genre_index(index, page->root(), {});
  json::Allocator& a = doc.alloc();
  for (const json::Value& genre : all.GetArray()) {
    const std::string_view name = json::get_str(genre, "name").value_or("");
    if (!ss_genre_match(query, name)) continue;
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "name", name, a);
    json::add(entry, "id", json::get_str(genre, "id").value_or(""), a);
    out.PushBack(entry, a);
  }
  return out;
}

// `total` is reset before the early returns, so the caller can rely on it even when no catalogue
// is available.
json::Value ss_year_cards(json::Doc& doc, int year, std::size_t max, const avail_sets* sets, std::int64_t& total) {
  json::Value out(rapidjson::kArrayType);
  total = 0;
  const std::string ids = catalogue_ids(SS_YEAR_SCAN_MAX);
  if (ids.empty()) return out;
  const CardsBasics basics = cards_basics(ids);
  if (!basics.doc.root().IsArray()) return out;
  for (const json::Value& b : basics.doc.root().GetArray()) {
    // year_of gives 0 for a record without a readable year, which matches no year that ss_year
    // accepts.
    if (!b.IsObject() || year_of(b) != year) continue;
    // The increment runs for every match, while only the first `max` become cards: 75 matches with
    // a `max` of 60 give 60 cards and a total of 75.
    if (static_cast<std::size_t>(total++) < max) out.PushBack(card_from_basics(doc, &b, "", sets), doc.alloc());
  }
  return out;
}

std::vector<SsCandidate> ss_catalogue_titles(std::size_t max) {
  std::vector<SsCandidate> out;
  const std::string ids = catalogue_ids(max);
  if (ids.empty()) return out;
  const CardsBasics basics = cards_basics(ids);
  if (!basics.doc.root().IsArray()) return out;
  for (const json::Value& b : basics.doc.root().GetArray()) {
    if (!b.IsObject()) continue;
    const auto id = basics_id(b);
    const std::string_view title = text_of(b, "title", "Title");
    // Id and title are copied into strings because `basics` is destroyed on return. A title
    // without a year is kept, with year 0.
    if (id && !id->empty() && !title.empty()) out.push_back({std::string(*id), std::string(title), year_of(b)});
  }
  return out;
}

json::Value ss_suggestions(json::Doc& doc, std::string_view query, std::string& correction) {
  json::Value out(rapidjson::kArrayType);
  correction.clear();
  // A cheap test before the catalogue is read. It counts spaces too, so it can only be more
  // lenient than ss_closest: "a b c" passes with five bytes, then gets no suggestions because its
  // words have only three.
  if (!ss_suggest_limit(query.size())) return out;
  json::Allocator& a = doc.alloc();
  const std::vector<SsCandidate> closest = ss_closest(query, ss_catalogue_titles(SS_YEAR_SCAN_MAX), SS_SUGGEST_MAX);
  // Uses the same list that is written out below, so the correction is always taken from the first
  // suggestion shown.
  correction = ss_correction(query, closest);
  for (const SsCandidate& c : closest) {
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "imDbId", c.id, a);
    json::add(entry, "title", c.title, a);
    entry.AddMember("year", c.year, a);
    out.PushBack(entry, a);
  }
  return out;
}

}  // namespace quor::api
