/*
 * Turns a typed query into title ids and one page of those ids into cards. ss_clean normalises the
 * text; ss_find then looks for the ids in a fresh cache entry, upstream, and, when upstream breaks
 * down, in the older cache entry. Cache text and upstream replies both pass through ss_parse_ids,
 * so they obey the same id check and limit. ss_find does no cleaning itself: callers pass cleaned
 * text, or the same words spaced differently would be searched and cached separately.
 */
#include "api/catalog/search.h"

#include <unordered_set>

#include "api/catalog/cards.h"
#include "api/catalog/page_window.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/text.h"
#include "api/core/upstream.h"
#include "common/sealed_file.h"
#include "common/text_codec.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// Zero and negative settings fall back too, so the results can be cast to std::size_t: a limit of
// -1 would otherwise become a huge number.
int positive_setting(std::string_view name, int fallback) {
  const int v = quor_config_int(name, fallback);
  return v <= 0 ? fallback : v;
}

bool separator(unsigned char c) { return c == 0x7F || (c >= 0x01 && c <= 0x20); }

// A byte that is no multi-byte lead, such as a stray continuation byte, counts as one character of
// one byte, so malformed text still moves the loop in ss_clean forward.
std::size_t char_length(unsigned char lead) {
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

// Ids are written without JSON escaping, which holds because ss_parse_ids admits only ids that
// pass quor_is_imdb_id.
std::string ids_text(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const std::string& id : ids) {
    if (out.size() > 1) out += ',';
    out += '"' + id + '"';
  }
  return out + "]";
}

}  // namespace

std::string ss_clean(std::string_view text, std::size_t size) {
  std::string out;
  if (size == 0) return out;
  std::size_t chars = 0;
  bool pending = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (separator(c)) {
      // A separator is only remembered here and written together with the next character, so
      // leading and trailing white space vanish and a run becomes one space.
      pending = !out.empty();
      ++i;
      continue;
    }
    // The clamp keeps a lead byte near the end of the text from claiming bytes that are not there.
    const std::size_t len = std::min(char_length(c), text.size() - i);
    const std::size_t add_chars = (pending ? 1 : 0) + 1;
    const std::size_t add_bytes = (pending ? 1 : 0) + len;
    // The remembered space and its character are accepted or refused together: with 119 characters
    // held, a space plus a letter would make 121, so neither is added. The extra 1 leaves room for
    // the terminating byte, so size 512 yields at most 511 bytes.
    if (chars + add_chars > SS_QUERY_CHARS || out.size() + add_bytes + 1 > size) break;
    if (pending) out += ' ';
    out.append(text.substr(i, len));
    chars += add_chars;
    pending = false;
    i += len;
  }
  return out;
}

int ss_page(std::string_view text) { return page_number(text); }

int ss_page_size() { return positive_setting("QUOR_SEARCH_PAGE_SIZE", SEARCH_PAGE_SIZE_DEFAULT); }

std::string ss_cache_path(std::string_view query) { return quor_cache_path("q", query); }

// Appends to whatever the result already holds, and both the duplicate check and `max` take those
// earlier ids into account. Items that are not strings or not valid ids are skipped, so true with
// no ids means a readable array that held nothing usable.
bool ss_parse_ids(std::string_view text, SearchResult& result, std::size_t max) {
  const auto parsed = json::Doc::parse(text);
  if (!parsed || !parsed->root().IsArray()) return false;
  std::unordered_set<std::string> held(result.ids.begin(), result.ids.end());
  for (const json::Value& v : parsed->root().GetArray()) {
    if (result.ids.size() >= max) break;
    if (!v.IsString()) continue;
    const std::string id(json::as_view(v));
    if (quor_is_imdb_id(id) && held.insert(id).second) result.ids.push_back(id);
  }
  return true;
}

SearchResult ss_find(std::string_view query) {
  SearchResult r;
  if (query.empty()) return r;
  const std::size_t max = static_cast<std::size_t>(positive_setting("QUOR_SEARCH_MAX_IDS", SEARCH_MAX_IDS_DEFAULT));
  const std::string path = ss_cache_path(query);
  // Cached text that does not parse as an array is treated like a miss, and the search goes on
  // upstream.
  if (const auto cached = quor_cache_read(path, positive_setting("QUOR_SEARCH_TTL", SEARCH_TTL_DEFAULT))) {
    if (ss_parse_ids(*cached, r, max)) {
      r.from_cache = true;
      r.empty = r.ids.empty();
      return r;
    }
    r.ids.clear();
  }
  const std::string encoded = percent_encode(query);
  // The limit applies to the encoded form, which can be far longer than the query: percent
  // encoding turns a three-byte character into nine, so 120 of them make 1080, above 1023.
  if (encoded.size() > SS_ENCODED_MAX) {
    r.failed = true;
    r.message = SS_TOO_LONG;
    return r;
  }
  const QuorHttpReply reply = quor_upstream("/api/IMDbMultiple?query=" + encoded + "&mode=id");
  if (reply.status == 400) {
    r.empty = true;
    // Status 400 is taken as a search without matches, and the empty list is stored so that
    // repeating the query within the TTL needs no request.
    quor_write_file_atomic(path, "[]");
  } else if (!reply.ok()) {
    // Stale if error: the ids an earlier search of the same words found stand in.
    if (reply.status == 0 || reply.status >= 500)
      if (const auto kept = quor_read_sealed(path); kept && ss_parse_ids(*kept, r, max)) {
        // `failed` stays false here, so ss_answer builds a normal answer from the older ids. Other
        // error statuses, such as 404, skip this fallback.
        r.from_cache = true;
        r.empty = r.ids.empty();
        return r;
      }
    r.failed = true;
    r.message = "dpimdb search failed (http " + std::to_string(reply.status) + ")";
    return r;
  } else if (!ss_parse_ids(*reply.body, r, max)) {
    // Nothing is written on this path, so an unreadable reply does not replace the list already
    // cached.
    r.failed = true;
    r.message = "the search reply is not a JSON array";
    return r;
  } else {
    r.empty = r.ids.empty();
    // The filtered and capped list is stored, not the raw reply, so a raised QUOR_SEARCH_MAX_IDS
    // shows for this query only once the entry has expired.
    quor_write_file_atomic(path, ids_text(r.ids));
  }
  // Reached only after a cache write was attempted, since hits and failures return earlier.
  quor_cache_prune(quor_cache_dir(), "q-", quor_config_int("QUOR_SEARCH_CACHE_MAX", SEARCH_CACHE_MAX_DEFAULT));
  return r;
}

json::Value ss_cards(json::Doc& doc, const SearchResult& result, int page, const avail_sets* sets) {
  if (result.ids.empty()) return json::Value(rapidjson::kArrayType);
  const PageWindow w = page_window(static_cast<std::int64_t>(result.ids.size()), ss_page_size(), page);
  const std::string joined = join_window(result.ids, w);
  return cards_array(doc, joined, 0, sets);
}

}  // namespace quor::api
