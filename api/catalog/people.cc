/*
 * Fetches an upstream person record and turns it into the person model. Record fields are read
 * under two spellings, and a missing one becomes an empty text, null or 0 depending on the field.
 * The filmography is filtered through the current profile's catalogue, and pp_page_ids and
 * pp_model cut it with the same page size and window. A caller can therefore ask pp_page_ids which
 * titles to load, load their basics, and pass these to pp_model with the same page number.
 */
#include "api/catalog/people.h"

#include <cstdlib>
#include <unordered_set>

#include "api/catalog/cards.h"
#include "api/catalog/page_window.h"
#include "api/catalog/profile_catalogue.h"
#include "api/core/config.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "api/core/upstream.h"

namespace quor::api {

namespace json = quor::json;

namespace {

std::string_view text_of(const json::Value& record, std::string_view first, std::string_view second) {
  return two_names_text(record, first, second).value_or("");
}

// Zero or a negative setting falls back to the default, so a bad value cannot shrink pages to one
// entry through page_window.
int page_size() {
  const int v = quor_config_int("QUOR_PEOPLE_PAGE_SIZE", PEOPLE_PAGE_SIZE_DEFAULT);
  return v <= 0 ? PEOPLE_PAGE_SIZE_DEFAULT : v;
}

// "scheme://host[:port]" of an address, or "" when it has none.
std::string_view origin_of(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos || scheme == 0) return {};
  const std::size_t end = url.find_first_of("/?#", scheme + 3);
  return url.substr(0, end == std::string_view::npos ? url.size() : end);
}

// Writes null rather than leaving the key out, so the model has the same members for every person.
// With `https_only`, an address of another scheme becomes null too.
void add_str_or_null(json::Doc& doc, json::Value& obj, std::string_view key, std::string_view text, bool https_only) {
  const bool keep = !text.empty() && (!https_only || text.starts_with("https://"));
  json::add(obj, key, keep ? doc.str(text) : json::Value(), doc.alloc());
}

void add_picture_or_null(json::Doc& doc, json::Value& obj, std::string_view key, std::string_view url) {
  json::add(obj, key, pp_picture_ok(url) ? doc.str(url) : json::Value(), doc.alloc());
}

// A string counts by its leading number, so "12.5kg" gives 12.5 and text without one gives 0.
// strtod also accepts "nan" and "inf", so the result may be non-finite.
double popularity(const json::Value* v) {
  if (!v) return 0;
  if (v->IsNumber()) return v->GetDouble();
  if (v->IsString()) return std::strtod(std::string(json::as_view(*v)).c_str(), nullptr);
  return 0;
}

// Picks pictures in record order, leaving out the one already shown as the profile and those
// pp_picture_ok refuses. Skipped pictures do not count towards PP_STILLS_MAX.
json::Value stills(json::Doc& doc, const json::Value& record, std::string_view profile) {
  json::Value out(rapidjson::kArrayType);
  const json::Value* pictures = two_names(record, "pictures", "Pictures");
  if (!pictures || !pictures->IsArray()) return out;
  for (const json::Value& p : pictures->GetArray()) {
    if (out.Size() >= PP_STILLS_MAX) break;
    const std::string_view url = two_names_text(p, "url", "Url").value_or("");
    if (url.empty() || url == profile || !pp_picture_ok(url)) continue;
    out.PushBack(doc.str(url), doc.alloc());
  }
  return out;
}

}  // namespace

// The casts wrap rather than saturate: 4294967297 reads as 1. Strings are not cut to 32 bits, so
// "4294967297" keeps its value. The unsigned branch is reached just by numbers above the signed
// 64-bit range.
long long pp_id_reading(const json::Value* v) {
  if (!v) return 0;
  if (v->IsInt64()) return static_cast<std::int32_t>(v->GetInt64());
  if (v->IsUint64()) return static_cast<std::int32_t>(v->GetUint64());
  if (v->IsString()) return std::strtoll(std::string(json::as_view(*v)).c_str(), nullptr, 10);
  return 0;
}

bool pp_picture_ok(std::string_view url) {
  if (url.starts_with("https://")) return true;
  if (!url.starts_with("http://")) return false;
  // Kept in a named string because origin_of returns a view into it, which must stay valid until
  // the comparison.
  const std::string base = quor_dpimdb_base();
  const std::string_view upstream = origin_of(base);
  const std::string_view own = origin_of(url);
  // Whole origins are compared, not prefixes, so another port or a longer host name beginning with
  // the same text does not match.
  return upstream.starts_with("http://") && !own.empty() && own == upstream;
}

QuorCacheReply pp_fetch_detail(std::string_view id) {
  std::string path =
      "/api/AAA/GetPeopleDetail?id=" + std::string(id) + "&language=" + quor_config("QUOR_LANGUAGE", "en-US");
  if (path.size() > 511) path.resize(511);
  // The path doubles as the cache key, which keeps records of different people and languages
  // apart.
  return quor_cache_fetch(QuorCacheFetch{.path = path,
                                         .key = path,
                                         .limit_setting = "QUOR_PEOPLE_TTL",
                                         .limit_default = PEOPLE_TTL_DEFAULT,
                                         .prefix = "people",
                                         .shape = QuorShape::object});
}

// Keeps the order of the record. The cap counts accepted ids, so duplicates, malformed ids and
// titles the profile may not see take no place in it.
std::vector<std::string> filmography(const json::Value& record) {
  std::vector<std::string> out;
  const json::Value* related = two_names(record, "relatedIMDbIds", "RelatedIMDbIds");
  if (!related || !related->IsArray()) return out;
  // Holds views into the record's own strings, which outlive this call.
  std::unordered_set<std::string_view> seen;
  const ProfileCatalogue& catalogue = profile_catalogue();  // a Kids profile sees its own titles
  for (const json::Value& v : related->GetArray()) {
    if (out.size() >= PP_FILMOGRAPHY_MAX) break;
    if (!v.IsString()) continue;
    const std::string_view id = json::as_view(v);
    // The insert comes last, so an id is recorded as seen once it has passed both other tests.
    if (quor_is_imdb_id(id) && catalogue.allows(id) && seen.insert(id).second) out.emplace_back(id);
  }
  return out;
}

std::string pp_page_ids(const json::Value& record, int page, std::size_t* total) {
  const std::vector<std::string> ids = filmography(record);
  if (total) *total = ids.size();
  const PageWindow w = page_window(static_cast<std::int64_t>(ids.size()), page_size(), page);
  return join_window(ids, w);
}

json::Doc pp_model(const json::Value& record, const json::Value* basics, int page, const avail_sets* sets) {
  json::Doc doc;
  json::Value& root = doc.set_object();
  json::Allocator& a = doc.alloc();
  const json::Value empty(rapidjson::kObjectType);
  // A record that is not an object is read as an empty one, which still yields a complete model.
  const json::Value& r = record.IsObject() ? record : empty;
  // Read once for two members: an empty text gives a null "deathday" and "deceased" false.
  const std::string_view deathday = text_of(r, "deathday", "Deathday");
  const std::string_view profile = text_of(r, "profileUrl", "ProfileUrl");

  root.AddMember("ok", true, a);
  json::add(root, "name", text_of(r, "name", "Name"), a);
  json::add(root, "imdb", text_of(r, "imDbId", "IMDbId"), a);
  root.AddMember("id", static_cast<std::int64_t>(pp_id_reading(two_names(r, "id", "ID"))), a);
  json::add(root, "biography", text_of(r, "biography", "Biography"), a);
  add_str_or_null(doc, root, "birthday", text_of(r, "birthday", "Birthday"), false);
  add_str_or_null(doc, root, "deathday", deathday, false);
  add_str_or_null(doc, root, "placeOfBirth", text_of(r, "placeOfBirth", "PlaceOfBirth"), false);
  add_str_or_null(doc, root, "knownForDepartment", text_of(r, "knownForDepartment", "KnownForDepartment"), false);
  add_str_or_null(doc, root, "homepage", text_of(r, "homepage", "Homepage"), true);
  add_picture_or_null(doc, root, "profile", profile);
  root.AddMember("popularity", popularity(two_names(r, "popularity", "Popularity")), a);
  root.AddMember("deceased", !deathday.empty(), a);
  root.AddMember("stills", stills(doc, r, profile), a);

  const std::vector<std::string> ids = filmography(r);
  const PageWindow w = page_window(static_cast<std::int64_t>(ids.size()), page_size(), page);
  json::Value all(rapidjson::kArrayType);
  for (const std::string& id : ids) all.PushBack(doc.str(id), a);
  // AddMember moves `all` into the root and leaves it null, so the total below is taken from
  // `ids`.
  root.AddMember("filmography", all, a);
  root.AddMember("filmographyTotal", static_cast<std::int64_t>(ids.size()), a);
  json::Value cards(rapidjson::kArrayType);
  for (std::int64_t i = w.start; i < w.end; ++i) {
    const std::string& id = ids[static_cast<std::size_t>(i)];
    // A title without basics gets no card, so a page can hold fewer cards than pageFrom and pageTo
    // suggest.
    if (const json::Value* b = cards_find(basics, id)) cards.PushBack(card_from_basics(doc, b, id, sets), a);
  }
  root.AddMember("cards", cards, a);
  root.AddMember("page", w.page, a);
  root.AddMember("pageSize", w.size, a);
  root.AddMember("pages", w.pages, a);
  root.AddMember("pageFrom", w.from(), a);
  root.AddMember("pageTo", w.to(), a);
  return doc;
}

}  // namespace quor::api
