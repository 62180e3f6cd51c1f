// GET /search?q=&page=: the titles matching a free-text query, one page of cards; with
// limit=N (1 to 8) the lean answer for suggestions while typing (search_suggest.h). The full
// answer carries an ETag and a short private max-age; If-None-Match with that tag gets 304.
#include "api/catalog/search.h"
#include "api/catalog/answer_cache.h"
#include "api/catalog/basics.h"
#include "api/catalog/search_answer.h"
#include "api/catalog/search_suggest.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const std::string query = ss_clean(dvq_get("q").value_or(""));
  if (const auto limit = ss_suggest_limit(dvq_get("limit").value_or(""))) {
    const std::string key = ss_suggest_key(query, *limit);
    if (const auto stored = answer_cached("suggest", key)) answer_send(200, *stored);
    const BasicsWatch watch;
    ModelAnswer answer = ss_suggest_answer(query, *limit);
    answer_mark_degraded(answer, watch.missing());
    answer_send(answer.status, answer_store("suggest", key, answer, true));
  }
  const int page = ss_page(dvq_get("page").value_or(""));
  const std::string key = ss_answer_key(query, page);
  bool degraded = false;
  if (const auto stored = answer_cached("found", key, &degraded)) {
    if (degraded) answer_send(200, *stored);  // not to be kept by the caller either
    answer_send_validated(200, *stored, "s", SS_CLIENT_MAX_AGE);
  }
  const BasicsWatch watch;
  SearchAnswer answer = ss_answer(query, page);
  answer_mark_degraded(answer, watch.missing());
  const std::string text = answer_store("found", key, answer, true);
  if (answer_degraded(answer)) answer_send(answer.status, text);
  answer_send_validated(answer.status, text, "s", SS_CLIENT_MAX_AGE);
}
