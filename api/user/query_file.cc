/*
 * Resolves a playback query step by step: title id, episode, file list, version, then link. The
 * first step that fails ends the work with a refusal carrying an HTTP status and message, so a
 * caller checks `status` before using the file or link.
 */
#include "api/user/query_file.h"

#include "api/user/util.h"
#include "common/text_codec.h"

namespace quor::api {

namespace {

// Starts from a fresh object, so a refusal carries none of the fields filled in before it.
UwQueryFile query_refused(int status, std::string code, std::string message) {
  UwQueryFile out;
  out.status = status;
  out.code = std::move(code);
  out.message = std::move(message);
  return out;
}

}  // namespace

// Nine characters at most keeps the value within int, since 999999999 is below 2147483647.
std::optional<int> uw_query_number(std::string_view text, int most) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  const auto n = quor_parse_ll(text);
  if (!n || *n < 0 || *n > most) return std::nullopt;
  return static_cast<int>(*n);
}

UwQueryFile uw_query_file(const UwQuery& query, std::string_view user) {
  UwQueryFile out;
  out.id = query.id.substr(0, 15);
  if (!u_imdb_ok(out.id)) return query_refused(400, "bad_request", "id must be tt\xE2\x80\xA6");
  // One of the two is enough to enter here, and the missing one then fails to parse: s=2 without e
  // is a 400.
  if (!query.s.empty() || !query.e.empty()) {
    const auto s = uw_query_number(query.s, 100000), e = uw_query_number(query.e, 100000);
    if (!s || !e) return query_refused(400, "bad_request", "s and e must be whole numbers, given together");
    out.season = *s;
    out.episode = *e;
  }
  uw_files files;
  if (const UwResult loaded = files_load(out.id, out.season, out.episode, user, files); !loaded.ok())
    return loaded.code == -3 ? query_refused(404, "no_file", loaded.message)
                             : query_refused(502, "upstream", loaded.message);
  int picked = pick(files);
  if (!query.v.empty()) {
    // With three files v may be 0 to 2. An empty list makes the limit -1, which refuses every v.
    const auto v = uw_query_number(query.v, static_cast<int>(files.files.size()) - 1);
    if (!v) return query_refused(400, "bad_request", "v must name one of the title's versions");
    picked = *v;
  }
  if (picked < 0) return query_refused(404, "no_file", "no playable file");
  out.file = files.files[static_cast<std::size_t>(picked)];
  if (const UwResult link = resolve_real(out.file, out.link); !link.ok())
    return query_refused(502, "upstream", link.message);
  return out;
}

}  // namespace quor::api
