/*
 * Answers a request from one API model, by the cheapest route that works. The model is revalidated
 * first, then the page kept under its tag is tried, and only when that does not answer is the body
 * loaded, parsed and drawn. Each way of answering ends the process, so the later steps run only
 * when the earlier ones did not apply.
 */
#include "web/ui/model_page.h"

#include "web/core/model_cache.h"
#include "web/core/out.h"
#include "web/core/query.h"
#include "web/ui/page.h"
#include "web/ui/page_tag.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

// The model of an answer, or the error page the answer calls for.
const quor::json::Value& usable_model(bool answered, const quor_api_result& api, std::string_view what) {
  // The error pages must not return: the last line dereferences api.doc, which only these checks
  // prove present.
  if (!answered) quor_error_page(502, quor_unavailable_text(what));
  const bool object = api.doc && api.doc->root().IsObject();
  if (api.status >= 400 && api.status < 500) {
    const auto message = object ? jget_str(api.doc->root(), "message") : std::nullopt;
    quor_error_page(api.status, message.value_or("The DRAVE+ API refused the request."));
  }
  if (api.status != 200 || !object) quor_error_page(502, quor_unavailable_text(what));
  return api.doc->root();
}

}  // namespace

void quor_kept_model_page(std::string_view api_path, std::string_view what,
                          const std::function<void(sbuf&, const quor::json::Value&)>& draw) {
  const bool json = quor_wants_json();
  quor_api_result api;
  KeptModelInfo kept;
  bool answered = quor_api_get_revalidated(api_path, api, kept, json ? KeptBody::now : KeptBody::later);
  if (json) quor_out_json_passthrough(quor_http_resp{answered ? api.status : 0, api.body});
  // Captures by reference, so a second call sees a refetched status and tag. An empty result means
  // the page is neither looked up nor kept.
  const auto tag_of = [&] {
    return answered && api.status == 200 && !kept.etag.empty() ? quor_page_etag(kept.etag) : std::string();
  };
  std::string page_tag = tag_of();
  const std::string page_slot = kept.slot + "-page";
  if (!page_tag.empty()) quor_answer_kept_page(page_slot, page_tag);
  // A kept model found damaged now is fetched again, perhaps under another tag.
  const std::string model_tag = kept.etag;
  if (answered) answered = quor_kept_model_body(api_path, api, kept);
  if (kept.etag != model_tag) page_tag = tag_of();
  if (answered) api.doc = quor::json::Doc::parse(api.body);
  // Has to come before usable_model, which ends the process on such a body; otherwise the unusable
  // copy would stay kept for the next request.
  if (answered && api.status == 200 && !(api.doc && api.doc->root().IsObject())) quor_forget_kept(kept.slot);
  const quor::json::Value& model = usable_model(answered, api, what);
  sbuf sb;
  draw(sb, model);
  if (page_tag.empty()) quor_page_emit(&sb);
  quor_keep_and_emit_page(page_slot, page_tag, sb.view());
}

}  // namespace quor::web
