// The web's copy of the last model an API path gave, kept in the cache directory
// ("<QUOR_CACHE_DIR>/web-models/"), keyed by the path with its query and the profile (and
// the sign-in mode), and used only after this web's own gate let the visitor in. While the
// API's max-age lasts the copy is used without asking; after that it is revalidated with
// If-None-Match, so an unchanged model costs a 304 instead of moving the whole document
// again; a copy stays fresh for the max-age after it was written or last revalidated (its
// modification time). While the API fails (no answer, or a 5xx) an older copy is answered
// (stale if error), so a passing failure does not cost the viewer a page they had. Beside
// each copy the page last drawn from it is kept under the page's tag. Every kept file is
// owner-only and sealed with its length and checksum (common/sealed_file.h): one that does
// not verify is removed and made again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "web/core/api_client.h"

namespace quor::web {

// What quor_api_get_revalidated found besides the answer.
struct KeptModelInfo {
  std::string etag;         // the model's tag; empty when the API gave none
  std::string slot;         // names this (path, profile) among the kept copies
  bool body_later = false;  // the answer is the kept copy, whose body is not read yet
};

// When the kept copy's body is read: at once, or only when quor_kept_model_body asks.
enum class KeptBody { now, later };

// Like quor_api_get_full for a GET, except that the body is not parsed (`result.doc` stays
// empty: a caller that can answer from a kept page never pays for the parse). True when an
// answer (the API's or the kept copy) is in `result`. With KeptBody::later a fresh or
// revalidated kept copy is answered from its first lines alone (status 200, the tag in
// `info`, `info.body_later` set) and its body waits for quor_kept_model_body.
bool quor_api_get_revalidated(std::string_view path, quor_api_result& result, KeptModelInfo& info,
                              KeptBody when = KeptBody::now);
// A GET through the kept copies with its body parsed: what quor_api_get_revalidated gave.
struct KeptAnswer {
  quor_api_result api;  // its `doc` is the parsed body (none when empty or not JSON)
  KeptModelInfo kept;
  bool answered = false;
  // The parsed body of a 200 answer; null for any other answer or a body that is not JSON.
  const quor::json::Value* usable() const;
};
KeptAnswer quor_api_get_kept(std::string_view path);

// Reads the body left for later into `result`. A kept copy found damaged is removed and the
// model asked for again, so `result` and `info` (its tag included) may change; false when
// the API did not answer.
bool quor_kept_model_body(std::string_view path, quor_api_result& result, KeptModelInfo& info);

// A kept page in brotli, with the Content-Security-Policy its HTML needs (the policy names
// the page's inline scripts, which cannot be read from the compressed bytes).
struct EncodedPage {
  std::string policy;
  std::string bytes;
};

// The page last drawn for `slot`, when it was drawn under `page_etag` (one page is kept per
// slot, so an unchanged page is neither parsed nor drawn again); its brotli form likewise.
std::optional<std::string> quor_kept_page(std::string_view slot, std::string_view page_etag);
std::optional<EncodedPage> quor_kept_page_brotli(std::string_view slot, std::string_view page_etag);
// Keeps `html` for `slot` and, unless brotli is ruled out, its brotli form, which it returns.
std::optional<EncodedPage> quor_keep_page(std::string_view slot, std::string_view page_etag, std::string_view html);

// Removes the kept copy and page of `slot` (a copy that turned out unusable).
void quor_forget_kept(std::string_view slot);
// Removes this visitor's kept copy of the API's `path` (as quor_api_get_revalidated names
// it): a route that has just changed what the model holds makes the next page ask again.
void quor_forget_kept_model(std::string_view path);

// The directory of the web's kept copies: "<QUOR_CACHE_DIR>/web-models".
std::string quor_kept_dir();

}  // namespace quor::web
