// GET /person?id=&page=: a person by IMDb id, catalogue id or name, with one page of the
// filmography as cards; 404 when nobody matches. The model carries an ETag and a short
// private max-age; If-None-Match with that tag gets 304.
#include "api/catalog/answer_cache.h"
#include "api/catalog/basics.h"
#include "api/catalog/page_window.h"
#include "api/catalog/people_answer.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const BasicsWatch watch;
  PersonAnswer answer = pp_answer(dvq_get("id").value_or(""), page_number(dvq_get("page").value_or("")));
  // A filmography with missing cards says so, and is not to be kept by the caller.
  if (answer.status == 200 && !answer_mark_degraded(answer, watch.missing()))
    quor_json_ok_validated(answer.doc, "n", PP_CLIENT_MAX_AGE);
  quor_out_json(answer.status, &answer.doc);
}
