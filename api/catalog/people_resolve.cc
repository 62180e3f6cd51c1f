// pp_resolve: ids as given, then the name cache, the search service and the popular list.
#include <cctype>
#include <cstdlib>

#include "api/catalog/people.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "api/core/upstream.h"
#include "common/text_codec.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// These prefixes record in the cache file which source found the id, so a cached answer still
// reports the right PersonHow.
constexpr std::string_view SEARCH_TAG = "search:";
constexpr std::string_view POPULAR_TAG = "popular:";

// Guards the cache lifetimes: zero or a negative setting gives the fallback.
int positive_setting(std::string_view name, int fallback) {
  const int v = quor_config_int(name, fallback);
  return v <= 0 ? fallback : v;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The stored id is checked again for the form its tag requires. A file holding "search:bogus"
// therefore counts as a miss, and pp_resolve goes on to the live sources.
std::optional<PersonId> from_name_cache(const std::string& path) {
  const auto text = quor_cache_read(path, positive_setting("QUOR_PEOPLE_NAME_TTL", PEOPLE_NAME_TTL_DEFAULT));
  if (!text) return std::nullopt;
  const std::string_view t = *text;
  if (t.starts_with(SEARCH_TAG) && pp_nm_ok(t.substr(SEARCH_TAG.size())))
    return PersonId{std::string(t.substr(SEARCH_TAG.size())), PersonHow::Search};
  if (t.starts_with(POPULAR_TAG) && pp_num_ok(t.substr(POPULAR_TAG.size())))
    return PersonId{std::string(t.substr(POPULAR_TAG.size())), PersonHow::Popular};
  return std::nullopt;
}

std::optional<std::string> from_search_service(std::string_view text) {
  const std::string url = join_url(quor_config("QUOR_SEARCH_SERVICE_URL", PP_SEARCH_SERVICE_DEFAULT), "/search") +
                          "?q=" + percent_encode(text) + "&take=1";
  // A slow search service falls back to the popular list, which keeps its share of the
  // route's time (and so do the person and the filmography after it).
  const QuorBudgetReserve popular(quor_fallback_reserve_ms());
  const QuorHttpReply reply = quor_upstream_url(url);
  if (!reply.ok()) return std::nullopt;
  const auto doc = json::Doc::parse(*reply.body);
  // The service must answer with a single object; an array, even one holding a valid entry, counts
  // as no answer.
  if (!doc || !doc->root().IsObject()) return std::nullopt;
  const auto id = two_names_text(doc->root(), "nconst", "Nconst");
  if (!id || !pp_nm_ok(*id)) return std::nullopt;
  // Copied out because the view points into `doc`, which ends with this function.
  return std::string(*id);
}

// The compact popular list from an upstream reply; none when no entry qualifies.
std::optional<std::string> popular_list_text(std::string_view body) {
  const auto doc = json::Doc::parse(body);
  if (!doc || !doc->root().IsArray()) return std::nullopt;
  json::Doc list;
  json::Value& out = list.set_array();
  for (const json::Value& e : doc->root().GetArray()) {
    const auto name = two_names_text(e, "name", "Name");
    const long long id = pp_id_reading(two_names(e, "id", "ID"));
    // Entries without a name or with an id reading of 0 or less can never be resolved, so they are
    // left out of the stored list.
    if (!name || name->empty() || id <= 0) continue;
    json::Value entry(rapidjson::kObjectType);
    json::add(entry, "name", *name, list.alloc());
    // The id is stored as a number whatever its upstream form, so "42" becomes 42.
    entry.AddMember("id", static_cast<std::int64_t>(id), list.alloc());
    out.PushBack(entry, list.alloc());
  }
  // Returning none keeps popular_list from storing a useless reply, which would otherwise hide a
  // better one until the cache entry expired.
  if (out.Empty()) return std::nullopt;
  return json::write(out);
}

std::optional<std::string> popular_list() {
  const std::string path = pp_popular_path();
  if (auto cached = quor_cache_read(path, positive_setting("QUOR_PEOPLE_POPULAR_TTL", PEOPLE_POPULAR_TTL_DEFAULT)))
    return cached;
  const QuorHttpReply reply =
      quor_http_get("/api/AAA/GetPeoplePopular?pageIndex=0&pageNumbers=2000", 3 * quor_http_timeout(0));
  if (!reply.ok()) return std::nullopt;
  auto text = popular_list_text(*reply.body);
  // The outcome of the write is not needed: the list is returned either way, and a failed write
  // costs another fetch next time.
  if (text) quor_write_file_atomic(path, *text);
  return text;
}

// The first entry with the same name wins, ignoring the case of ASCII letters. Just "name" and
// "id" are read, since popular_list_text has already settled the two spellings.
std::optional<std::string> from_popular_list(std::string_view text) {
  const auto list = popular_list();
  if (!list) return std::nullopt;
  const auto doc = json::Doc::parse(*list);
  if (!doc || !doc->root().IsArray()) return std::nullopt;
  for (const json::Value& e : doc->root().GetArray()) {
    const long long id = pp_id_reading(json::get_present(e, "id"));
    if (id > 0 && ascii_iequal(json::get_str(e, "name").value_or(""), text)) return std::to_string(id);
  }
  return std::nullopt;
}

}  // namespace

// The length limits leave 2 to 10 digits after "nm", so "nm1" is refused and would be looked up as
// a name.
bool pp_nm_ok(std::string_view text) {
  if (text.size() < 4 || text.size() > 12 || !text.starts_with("nm")) return false;
  for (const char c : text.substr(2))
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool pp_num_ok(std::string_view text) {
  if (text.empty() || text.size() > 11) return false;
  for (const char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The text is hashed as given, without folding case or trimming blanks. The hash also keeps
// characters of the name out of the file name.
std::string pp_name_cache_path(std::string_view text) {
  return quor_cache_dir() + "/name-" + quor_hash_hex(text) + ".txt";
}

std::string pp_popular_path() { return quor_cache_dir() + "/popular-v1.json"; }

// Tries the sources from cheapest to dearest and stops at the first hit. Text shaped like an id is
// returned without checking that such a person exists; that shows when the record is fetched. A
// name found nowhere is not cached, so asking again repeats the whole search.
std::optional<PersonId> pp_resolve(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (pp_nm_ok(text) || pp_num_ok(text)) return PersonId{std::string(text), PersonHow::Given};
  const std::string cache = pp_name_cache_path(text);
  if (auto cached = from_name_cache(cache)) return cached;
  if (auto id = from_search_service(text)) {
    // Stored under the searched text, so the next call for it is answered by from_name_cache until
    // the entry expires.
    quor_write_file_atomic(cache, std::string(SEARCH_TAG) + *id);
    return PersonId{*id, PersonHow::Search};
  }
  if (auto id = from_popular_list(text)) {
    quor_write_file_atomic(cache, std::string(POPULAR_TAG) + *id);
    return PersonId{*id, PersonHow::Popular};
  }
  return std::nullopt;
}

}  // namespace quor::api
