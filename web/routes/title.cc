// GET /title?id=tt…[&season=N][&tab=overview|episodes|cast]: the title page of a movie or
// series drawn from the API's title model; "format=json" answers the model as the API
// gave it. The API checks the id: a bad one is 400, an unknown title the 404 page. The
// visitor's places in the title (the API's progress) and whether it has a file at all (the
// API's prewarm check of the file list) shape its buttons. The page's script asks for the
// full prewarm, which readies the file the main button opens, once the page is shown.
// The page is kept like the home page: its tag follows the kept copies of the title model,
// the places, the check and the watched and watchlist ids, so an unchanged page is sent as
// kept (or answered 304) and a form that changes one of them changes the page.
#include "common/text_codec.h"
#include "common/text_ids.h"
#include "web/core/model_cache.h"
#include "web/core/quor.h"
#include "web/ui/page.h"
#include "web/ui/page_tag.h"
#include "web/ui/title_page.h"
#include "web/ui/title_sources.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string id = percent_encode(quor_query("id").value_or(""));
  const std::string tab = quor_query("tab").value_or("");
  const KeptAnswer title = quor_api_get_kept(quor_title_model_path(id, quor_query("season")));
  if (quor_wants_json())
    quor_out_json_passthrough(quor_http_resp{title.answered ? title.api.status : 0, title.api.body});
  quor_title_model_or_error(title);
  const quor::json::Value& model = title.api.doc->root();
  const TitleFacts facts = quor_title_facts(id, model);

  // Every part of the page has a tag only when the API gave one; otherwise it is drawn.
  const std::string page_tag = quor_title_page_tag(title.kept, facts);
  const std::string page_slot = title.kept.slot + "-" + quor_hash_hex(tab);
  if (!page_tag.empty()) quor_answer_kept_page(page_slot, page_tag);
  sbuf sb;
  quor_title_page(sb, model, tab, &facts.play);
  if (page_tag.empty()) quor_page_emit(&sb);
  quor_keep_and_emit_page(page_slot, page_tag, sb.view());
}
