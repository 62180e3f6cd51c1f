// GET /search?q=&page=: the titles matching a free-text query, one page of cards.
#include "api/catalog/search.h"
#include "api/catalog/search_answer.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_win_binary_stdio();
  quor_require_auth();
  const SearchAnswer answer = ss_answer(dvq_get("q").value_or(""), ss_page(dvq_get("page").value_or("")));
  quor_out_json(answer.status, &answer.doc);
}
