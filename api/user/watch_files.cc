// The file list of a title: reading GetFiles replies, caching them, and choosing a file.
#include <string>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/upstream.h"
#include "api/user/util.h"
#include "api/user/watch.h"
#include "common/json.h"
#include "common/text_codec.h"
#include "common/utf8.h"

namespace quor::api {

namespace {

// Returns an owned copy, because the views passed in point into a document that is gone once
// files_parse returns.
std::string cut(std::string_view text, std::size_t max) { return std::string(utf8_cut(text, max)); }

// "%XX" becomes its byte, everything else ("+" included) is copied; "%00" stays as it is so
// that no NUL enters a path.
std::string marker_decode(std::string_view text, std::size_t max) {
  // The limit counts decoded bytes, so "%2F" uses one: 2 * 16 + 15 = 47, a slash.
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < max; ++i) {
    // An escape cut short at the end, such as "%4", or one with a non-hex digit is copied
    // literally.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0 &&
        !(text[i + 1] == '0' && text[i + 2] == '0')) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool contains_any(std::string_view text, std::initializer_list<std::string_view> parts) {
  for (const auto part : parts)
    if (text.find(part) != std::string_view::npos) return true;
  return false;
}

}  // namespace

std::string uw_marker_host() { return quor_config("QUOR_MARKER_HOST", UW_MARKER_HOST_DEFAULT); }

UwResult files_parse(std::string_view body, uw_files& files) { return files_parse(body, files, uw_marker_host()); }

// The list is emptied first, so nothing from an earlier call survives a failed parse. Items that
// cannot be played are skipped without failing the whole reply.
UwResult files_parse(std::string_view body, uw_files& files, std::string_view marker_host) {
  files.files.clear();
  const auto doc = quor::json::Doc::parse(body);
  if (!doc) return {-1, "GetFiles reply is not JSON"};
  const quor::json::Value* list = nullptr;
  if (doc->root().IsArray())
    list = &doc->root();
  else if (doc->root().IsObject())
    list = u_jarr(&doc->root(), "files", "Files");
  if (!list) return {-1, "GetFiles reply is not a file list"};

  for (const auto& item : list->GetArray()) {
    // The limit counts accepted files, so skipped items do not use it up.
    if (files.files.size() >= UW_FILES_MAX) break;
    if (!item.IsObject()) continue;
    const quor::json::Value* entries = u_jarr(&item, "entries", "Entries");
    if (!entries || entries->Empty()) continue;
    uw_file f;
    f.name = cut(u_jstr(&item, "fileName", "FileName"), 511);
    f.size = u_jint(&item, "size", "Size", 0);
    f.duration = u_jint(&item, "durationSeconds", "DurationSeconds", 0);
    f.season = static_cast<int>(u_jint(&item, "season", "Season", 0));
    f.episode = static_cast<int>(u_jint(&item, "episode", "Episode", 0));
    f.width = static_cast<int>(u_jint(&item, "videoWidth", "VideoWidth", 0));
    f.height = static_cast<int>(u_jint(&item, "videoHeight", "VideoHeight", 0));
    f.extension = cut(u_jstr(&item, "extension", "Extension"), 15);
    const quor::json::Value& entry = (*entries)[0];
    std::string_view uri = u_jstr(&entry, "uri", "Uri");
    // "url" is tried when "uri" is absent, empty or not a string.
    if (uri.empty()) uri = u_jstr(&entry, "url", "Url");
    f.uri = cut(uri, 2047);
    // An empty host would be found at position 0 of any address and turn ordinary links into
    // markers.
    if (!marker_host.empty()) {
      const auto at = f.uri.find(marker_host);
      if (at != std::string::npos) {
        // The path starts at the first slash after the host and keeps it, as resolve_real
        // requires: "/a%20b" becomes "/a b". Without a slash the entry stays unmarked, and
        // resolve_real refuses it.
        const auto slash = f.uri.find('/', at + marker_host.size());
        if (slash != std::string::npos) {
          f.marker_path = marker_decode(std::string_view(f.uri).substr(slash), 1023);
          f.is_marker = true;
        }
      }
    }
    files.files.push_back(std::move(f));
  }
  if (files.files.empty()) return {-3, "no playable file"};
  return {};
}

// The key holds season, episode and user id, because all three shape the request; a missing season
// stays -1 in the key but is left out of the request.
UwResult files_load(std::string_view imdb, int season, int episode, std::string_view uid, uw_files& files) {
  const std::string key =
      std::string(imdb) + "|" + std::to_string(season) + "|" + std::to_string(episode) + "|" + std::string(uid);
  const std::string path = u_cache_path("wfiles", key);
  if (const auto cached = quor_cache_read(path, quor_config_int("QUOR_WATCH_FILES_TTL", 600))) {
    // A cached reply that no longer yields a usable file falls through to the service.
    if (files_parse(*cached, files).ok()) return {};
  }
  std::string target = "/api/Finder/GetFiles?id=" + percent_encode(imdb);
  if (season >= 0) target += "&s=" + std::to_string(season);
  if (episode >= 0) target += "&e=" + std::to_string(episode);
  if (!uid.empty()) target += "&uid=" + percent_encode(uid);
  const QuorHttpReply reply = quor_upstream(target);
  if (reply.status == 0 || !reply.body) return {-1, "dpimdb unreachable"};
  // Kept apart from the other statuses because uw_playable_files tries later episodes on -3 and
  // gives up on -1.
  if (reply.status == 404) return {-3, "no files indexed"};
  if (reply.status != 200) return {-1, "dpimdb http " + std::to_string(reply.status)};
  UwResult parsed = files_parse(*reply.body, files);
  // Storing just the usable replies means a title without files is asked for again next time, so
  // newly indexed files show up at once.
  if (parsed.ok()) quor_write_file_atomic(path, *reply.body);
  return parsed;
}

// The first match wins, by name or by height. A file named "1080p" with height 2160 is tier 3, and
// one named "720p" with height 1080 is tier 0. With no mark and height 0 it is tier 2.
int uw_tier(const uw_file& f) {
  if (contains_any(f.name, {"2160p", "4K", "4k", "UHD", "uhd"}) || f.height >= 2000) return 3;
  if (contains_any(f.name, {"1080p", "1080i"}) || (f.height >= 1000 && f.height <= 1999)) return 0;
  if (contains_any(f.name, {"720p"}) || (f.height >= 700 && f.height <= 999)) return 1;
  return 2;
}

// Tier outranks duration, and duration outranks size: a 720p file of 7200 seconds loses to a 1080p
// one of 7000. The comparisons are strict, so among equals the earliest in the reply stays.
int pick(const uw_files& files) {
  int best = -1;
  for (int i = 0; i < static_cast<int>(files.files.size()); ++i) {
    if (best < 0) {
      best = i;
      continue;
    }
    const uw_file& a = files.files[static_cast<std::size_t>(i)];
    const uw_file& b = files.files[static_cast<std::size_t>(best)];
    const int ta = uw_tier(a), tb = uw_tier(b);
    if (ta != tb) {
      if (ta < tb) best = i;
    } else if (a.duration != b.duration) {
      if (a.duration > b.duration) best = i;
    } else if (a.size > b.size) {
      best = i;
    }
  }
  return best;
}

}  // namespace quor::api
