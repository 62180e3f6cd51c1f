#include "web/ui/home_route.h"

#include <charconv>
#include <string>

#include "web/core/model_cache.h"
#include "web/core/out.h"
#include "web/core/quor.h"
#include "web/ui/home_page.h"
#include "web/ui/page.h"
#include "web/ui/page_tag.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

namespace {

// "from": a whole number of at most four digits; anything else is the start of the page.
int from_param() {
  const std::string text = quor_query("from").value_or("");
  int from = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), from);
  return ec == std::errc() && end == text.data() + text.size() && text.size() <= 4 ? from : 0;
}

}  // namespace

void quor_home_route(HomeView view) {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const int from = from_param();
  const bool fragment = view == HomeView::fragment;
  quor_api_result api;
  KeptModelInfo kept;
  const std::string path = quor_home_model_path();
  // The model's body is read only when the page must be drawn: a kept page needs its tag.
  const bool json = !fragment && quor_wants_json();
  bool answered = quor_api_get_revalidated(path, api, kept, json ? KeptBody::now : KeptBody::later);
  if (json) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  const auto check_answer = [&] {
    if (!answered) quor_error_page(502, quor_unavailable_text("the home page"));
    if (api.status != 200) quor_error_page(502, quor_unavailable_text("the home page"));
  };
  check_answer();

  // Only the first part has the hero, whose watchlist toggles depend on the watchlist.
  // Every part has cards, whose ticks and presence depend on what is watched.
  quor_watched_load();
  const bool has_hero = !fragment && from == 0;
  if (has_hero) quor_watchlist_load();
  const auto tag_of = [&](const std::string& model_tag) {
    if (model_tag.empty()) return std::string();
    std::string sources = model_tag + "|" + quor_watched_signature();
    if (has_hero) sources += "|" + quor_watchlist_signature();
    return quor_page_etag(sources);
  };
  std::string page_tag = tag_of(kept.etag);
  const std::string page_slot = kept.slot + (fragment ? "-f" : "-p") + std::to_string(from);
  if (!page_tag.empty()) quor_answer_kept_page(page_slot, page_tag);
  // A kept model found damaged now is fetched again, perhaps under another tag.
  const std::string model_tag = kept.etag;
  answered = quor_kept_model_body(path, api, kept);
  check_answer();
  if (kept.etag != model_tag) page_tag = tag_of(kept.etag);
  api.doc = quor::json::Doc::parse(api.body);
  if (!api.doc) {
    if (!kept.slot.empty()) quor_forget_kept(kept.slot);
    quor_error_page(502, quor_unavailable_text("the home page"));
  }
  sbuf sb;
  if (fragment)
    quor_home_shelves(sb, api.doc->root(), from);
  else
    quor_home_page(sb, api.doc->root(), from);
  if (page_tag.empty()) {
    if (!fragment) quor_page_emit(&sb);
    out_header("Cache-Control: no-store");
    out_body("text/html; charset=utf-8", sb.view());
  }
  // Parts past the last shelf are not kept: any number may be asked for.
  if (from > 0 && from >= quor_home_shelf_count(api.doc->root())) quor_page_emit_tagged(sb.view(), page_tag);
  quor_keep_and_emit_page(page_slot, page_tag, sb.view());
}

}  // namespace quor::web
