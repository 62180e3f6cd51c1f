// GET /playlists?kind=&list=&page= (or ?row=<home shelf id>&page=): the browse model, one
// page of a playlist's cards in rating order; sort=, type=, genre=, from=, to= and min=
// sort and filter the list first. Unknown kind 400, unknown list or row 404. The model
// carries an ETag and a short private max-age (If-None-Match with that tag gets 304), except
// one with a warning, which the next request may clear, and a degraded one (some cards
// could not be fetched: answer_cache.h), kept for a few seconds only.
#include "api/catalog/answer_cache.h"
#include "api/catalog/basics.h"
#include "api/catalog/page_window.h"
#include "api/catalog/playlists_answer.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  BrowseRequest request;
  if (auto kind = dvq_get("kind"); kind && !kind->empty()) request.kind = *kind;
  request.list = dvq_get("list");
  request.row = dvq_get("row").value_or("");
  request.page = page_number(dvq_get("page").value_or(""));
  request.filters = quor::browse_filters_read(dvq_get);
  const std::string key = pl_answer_key(request);
  bool degraded = false;
  if (const auto stored = answer_cached("browse", key, &degraded)) {
    if (degraded) answer_send(200, *stored);  // not to be kept by the caller either
    answer_send_validated(200, *stored, "b", PL_CLIENT_MAX_AGE);
  }
  const BasicsWatch watch;
  BrowseAnswer answer = pl_answer(request);
  answer_mark_degraded(answer, watch.missing());
  const bool final = !answer.doc.root().IsObject() || !answer.doc.root().HasMember("warning");
  const std::string text = answer_store("browse", key, answer, final);
  if (!final || answer_degraded(answer)) answer_send(answer.status, text);
  answer_send_validated(answer.status, text, "b", PL_CLIENT_MAX_AGE);
}
