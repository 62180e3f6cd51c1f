#include "web/ui/watched_marks.h"

#include "web/core/api_client.h"
#include "web/core/gate.h"
#include "web/core/model_cache.h"
#include "web/ui/home_model.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

std::set<std::string>& watched_ids() {
  static std::set<std::string> loaded;
  return loaded;
}

}  // namespace

std::string quor_watched_ids_path() { return "/progress"; }

std::set<std::string> quor_watched_ids_from(const quor::json::Value& answer) {
  std::set<std::string> out;
  const quor::json::Value* list = answer.IsObject() ? jget_items(answer, "watched") : nullptr;
  if (!list) return out;
  for (const quor::json::Value& id : list->GetArray())
    if (id.IsString()) out.emplace(quor::json::as_view(id));
  return out;
}

void quor_watched_load() {
  static bool loaded = false;
  if (loaded) return;
  loaded = true;
  quor_api_result api;
  KeptModelInfo kept;
  if (!quor_api_get_revalidated(quor_watched_ids_path(), api, kept) || api.status != 200) return;
  if (const auto doc = quor::json::Doc::parse(api.body)) watched_ids() = quor_watched_ids_from(doc->root());
}

std::string quor_title_places_path(std::string_view encoded_id) { return "/progress?id=" + std::string(encoded_id); }

void quor_forget_place_models(std::string_view encoded_id) {
  quor_forget_kept_model(quor_home_model_path());
  quor_forget_kept_model(quor_watched_ids_path());
  quor_forget_kept_model(quor_title_places_path(encoded_id));
}

bool quor_watched_has(std::string_view id) { return watched_ids().count(std::string(id)) > 0; }

std::string quor_watched_signature() {
  std::string out = quor_watched_hide_setting() ? "hide:" : "show:";
  for (const auto& id : watched_ids()) out.append(id).push_back(',');
  return out;
}

void quor_watched_tick(sbuf& sb, std::string_view id) {
  if (!quor_watched_has(id)) return;
  sb_puts(sb, "<span class='pc-watched' role='img' aria-label='Watched'>");
  quor_icon(sb, "check");
  sb_puts(sb, "</span>");
}

bool quor_watched_hide_setting() {
  static const bool hide = quor_cookie("quor_watched", 16) == "hide";
  return hide;
}

bool quor_watched_hidden(std::string_view id) { return quor_watched_hide_setting() && quor_watched_has(id); }

}  // namespace quor::web
