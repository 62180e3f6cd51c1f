/*
 * Decides whether a value may be given to a named setting. A constant table pairs each key with a
 * kind, and the kind picks the check that the value must pass. The one function visible outside
 * deals with unknown keys, the launcher's own keys, empty values and trailing comments first, in
 * that order, so the checks by kind see only a non-empty value of a known key. The answer is a
 * finished message for whoever wrote the setting, or none when the value will do. Nothing is
 * converted or stored, so the same question gets the same answer at any time.
 */
#include "launcher/config_keys.h"

#include <charconv>

namespace {

// Each kind has its case in kind_problem, which both tests the value and words the message. A new
// kind needs a case there, because a value that falls out of that switch is accepted.
enum class Kind {
  seconds,     // a whole number of seconds, 1 or more
  count,       // a whole number, 1 or more
  count0,      // a whole number, 0 or more
  bytes,       // a size in bytes, 1 or more
  url,         // an http:// or https:// address
  link,        // an address, or a path on this site beginning with "/"
  host,        // a host name or an address, without blanks
  id,          // an id, without blanks or quotes
  path,        // a file or directory
  word,        // a short word: letters, digits, "-", "_", "."
  log_format,  // text or json
  on_off,      // on or off
  launcher,    // set by dravel-quor itself
};

// The name is a view of a string literal, which lives as long as the program, so the table needs
// no copies.
struct Key {
  std::string_view name;
  Kind kind;
};

// Searched from the top with an exact, case-sensitive comparison, so a name listed twice would
// take the kind of its first entry. A setting that is not listed is refused by
// route_setting_problem as unknown, so a new one has to be entered here before it can be used.
constexpr Key kKeys[] = {
    // The launcher's places and programs.
    {"QUOR_API_DIR", Kind::path},
    {"QUOR_WEB_DIR", Kind::path},
    {"QUOR_SERVER_BIN", Kind::path},
    {"QUOR_DATA_DIR", Kind::path},
    {"QUOR_CACHE_DIR", Kind::path},
    {"QUOR_PASSWORD_FILE", Kind::path},
    {"QUOR_AUTH", Kind::launcher},
    {"QUOR_API_URL", Kind::launcher},
    {"QUOR_USER_ID", Kind::id},
    {"QUOR_PROFILE_ID", Kind::id},
    // The upstream services and the addresses pages name.
    {"QUOR_DPIMDB_URL", Kind::url},
    {"QUOR_DPIMDB_BASE", Kind::url},
    {"QUOR_LOGIN_URL", Kind::url},
    {"QUOR_GETLINK_BASE", Kind::url},
    {"QUOR_STREAMING_URL", Kind::url},
    {"QUOR_SEARCH_SERVICE_URL", Kind::url},
    {"QUOR_SITE_URL", Kind::url},
    {"QUOR_IMAGE_ORIGIN", Kind::url},
    {"QUOR_MARKER_HOST", Kind::host},
    {"QUOR_ACCOUNT_URL", Kind::link},
    {"QUOR_LOGOUT_URL", Kind::link},
    // Time limits and ages.
    {"QUOR_TIMEOUT", Kind::seconds},
    {"QUOR_ROUTE_BUDGET", Kind::seconds},
    {"QUOR_FFPROBE_TIMEOUT", Kind::seconds},
    {"QUOR_SORT_TIMEOUT", Kind::seconds},
    {"QUOR_HOME_REFRESH_SECONDS", Kind::seconds},
    {"QUOR_CACHE_TTL", Kind::seconds},
    {"QUOR_ANSWER_TTL", Kind::seconds},
    {"QUOR_AVAIL_TTL", Kind::seconds},
    {"QUOR_BASICS_TTL", Kind::seconds},
    {"QUOR_BROWSE_TTL", Kind::seconds},
    {"QUOR_DEGRADED_TTL", Kind::seconds},
    {"QUOR_HOME_DEGRADED_TTL", Kind::seconds},
    {"QUOR_HOME_RAW_TTL", Kind::seconds},
    {"QUOR_HOME_TTL", Kind::seconds},
    {"QUOR_PEOPLE_NAME_TTL", Kind::seconds},
    {"QUOR_PEOPLE_POPULAR_TTL", Kind::seconds},
    {"QUOR_PEOPLE_TTL", Kind::seconds},
    {"QUOR_PROBE_FAIL_TTL", Kind::seconds},
    {"QUOR_PROBE_TTL", Kind::seconds},
    {"QUOR_SEARCH_TTL", Kind::seconds},
    {"QUOR_SORT_TTL", Kind::seconds},
    {"QUOR_TITLE_TTL", Kind::seconds},
    {"QUOR_USER_TTL", Kind::seconds},
    {"QUOR_WATCH_FILES_TTL", Kind::seconds},
    {"QUOR_WATCH_LINK_TTL", Kind::seconds},
    {"QUOR_WATCH_PLAY_TTL", Kind::seconds},
    // Sizes and counts.
    {"QUOR_CACHE_MAX_BYTES", Kind::bytes},
    {"QUOR_MODEL_MAX_BYTES", Kind::bytes},
    {"QUOR_UPSTREAM_MAX_BYTES", Kind::bytes},
    {"QUOR_BASICS_CHUNK", Kind::count},
    {"QUOR_BASICS_MAX", Kind::count},
    {"QUOR_BASICS_RETRY", Kind::count0},
    {"QUOR_UPSTREAM_RETRY", Kind::count0},
    {"QUOR_PARALLEL", Kind::count},
    {"QUOR_BROWSE_PAGE_SIZE", Kind::count},
    {"QUOR_PEOPLE_PAGE_SIZE", Kind::count},
    {"QUOR_SEARCH_PAGE_SIZE", Kind::count},
    {"QUOR_SEARCH_MAX_IDS", Kind::count},
    {"QUOR_SEARCH_CACHE_MAX", Kind::count},
    {"QUOR_CONTINUE_MAX", Kind::count},
    {"QUOR_FEATURED_CAP", Kind::count},
    {"QUOR_MAX_ROWS", Kind::count},
    {"QUOR_PLAYLIST_CAP", Kind::count},
    {"QUOR_ROW_CAP", Kind::count},
    {"QUOR_SORT_CSV_LIMIT", Kind::count},
    // Catalogue language, the player and its transcodes, the media probe.
    {"QUOR_COUNTRY", Kind::word},
    {"QUOR_LANGUAGE", Kind::word},
    {"QUOR_CARD_STYLE", Kind::word},
    {"QUOR_FFPROBE", Kind::count0},
    {"QUOR_FFPROBE_BIN", Kind::path},
    {"QUOR_FFMPEG_BIN", Kind::path},
    {"QUOR_SUBTITLE_TTL", Kind::seconds},
    {"QUOR_THUMBNAILS", Kind::count0},
    {"QUOR_THUMBNAIL_TTL", Kind::seconds},
    {"QUOR_THUMBNAIL_SECONDS", Kind::seconds},
    {"QUOR_STREAM_VCODEC", Kind::word},
    {"QUOR_STREAM_ACODEC", Kind::word},
    {"QUOR_STREAM_SCALE", Kind::word},
    {"QUOR_STREAM_PRESET", Kind::word},
    {"QUOR_STREAM_ABITRATE", Kind::word},
    {"QUOR_STREAM_CRF", Kind::count0},
    {"QUOR_STREAM_SEGDUR", Kind::count},
    {"QUOR_WEB_ASSETS_DIR", Kind::path},
    // The daemons' access logs.
    {"QUOR_ACCESS_LOG", Kind::log_format},
    {"QUOR_ACCESS_LOG_HEALTH", Kind::on_off},
    {"QUOR_SPECIMEN_SOURCE", Kind::path},
};

// The pointer leads into the constant table, so it stays valid for the whole run and is not the
// caller's to free. Null means that the name is not listed.
const Key* find_key(std::string_view name) {
  for (const Key& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

// Accepts a decimal number from min to 2147483647, the largest signed 32-bit value. "2147483648"
// still fits the long long and is refused by the range test; a number too long even for that makes
// from_chars report an error.
bool whole_number(std::string_view value, long long min) {
  long long n = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // The end test refuses trailing text: "12s" parses as 12 but stops at the s. The sign test
  // matters for "-0", which from_chars reads as 0 and which a minimum of 0 would let through.
  // Leading zeros are accepted, so "007" counts as 7.
  return !value.empty() && value.front() != '-' && value.front() != '+' && ec == std::errc() &&
         end == value.data() + value.size() && n >= min && n <= 2147483647;
}

// Every byte up to 0x20 counts as a blank, control characters included, and angle brackets are
// refused as well. The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative
// where char is signed; without it they would all count as blanks.
bool has_blank_or_quote(std::string_view value) {
  for (char c : value)
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>') return true;
  return false;
}

bool is_url(std::string_view value) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (value.starts_with(scheme) && value.size() > scheme.size() && !has_blank_or_quote(value)) return true;
  }
  return false;
}

// An empty value would pass, as the loop finds nothing to refuse, but route_setting_problem
// returns before it would send one. The limit of 64 is in bytes.
bool is_word(std::string_view value) {
  if (value.size() > 64) return false;
  for (char c : value) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

// What a value of `kind` must be, for the message; none when `value` is one.
std::optional<std::string_view> kind_problem(Kind kind, std::string_view value) {
  // The texts are worded to follow "must be" in the caller's message. They are views of literals,
  // so they can be returned without anyone owning them.
  switch (kind) {
    case Kind::seconds:
      return whole_number(value, 1) ? std::nullopt : std::optional("a whole number of seconds, 1 or more");
    case Kind::count: return whole_number(value, 1) ? std::nullopt : std::optional("a whole number, 1 or more");
    case Kind::count0: return whole_number(value, 0) ? std::nullopt : std::optional("a whole number, 0 or more");
    case Kind::bytes: return whole_number(value, 1) ? std::nullopt : std::optional("a number of bytes, 1 or more");
    case Kind::url: return is_url(value) ? std::nullopt : std::optional("an http:// or https:// address");
    case Kind::link:
      return is_url(value) || (value.starts_with("/") && !has_blank_or_quote(value))
                 ? std::nullopt
                 : std::optional("an http:// or https:// address, or a path beginning with /");
    case Kind::host: return has_blank_or_quote(value) ? std::optional("a host name or address") : std::nullopt;
    case Kind::id: return has_blank_or_quote(value) ? std::optional("an id without blanks or quotes") : std::nullopt;
    // Blanks and quotes are allowed here, unlike in an address or an id; only control characters
    // such as a tab or a line break are refused. Whether the path exists is not looked at.
    case Kind::path:
      for (char c : value)
        if (static_cast<unsigned char>(c) < ' ') return "a file or directory name";
      return std::nullopt;
    case Kind::word: return is_word(value) ? std::nullopt : std::optional("a word (letters, digits, -, _ and .)");
    case Kind::log_format: return value == "text" || value == "json" ? std::nullopt : std::optional("text or json");
    case Kind::on_off: return value == "on" || value == "off" ? std::nullopt : std::optional("on or off");
    // Not reached through route_setting_problem, which refuses this kind before it looks at the
    // value.
    case Kind::launcher: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> route_setting_problem(std::string_view key, std::string_view value) {
  const Key* k = find_key(key);
  if (!k) return std::string(key) + " is not a setting of dravel-quor (a typing error?)";
  // Tested before the empty value, so that even "QUOR_AUTH=" with nothing after it is refused.
  if (k->kind == Kind::launcher) return std::string(key) + " is dravel-quor's own to set, not a setting of quor.conf";
  // Without this return an empty value would fail as a number or an address, yet pass as a path or
  // a word.
  if (value.empty()) return std::nullopt;  // the built-in default
  if (value.find(" #") != std::string_view::npos || value.find("\t#") != std::string_view::npos) {
    return std::string(key) + ": a comment stands on a line of its own, not after a value ('" + std::string(value) +
           "')";
  }
  if (auto what = kind_problem(k->kind, value))
    return std::string(key) + " must be " + std::string(*what) + ", not '" + std::string(value) + "'";
  return std::nullopt;
}
