/*
 * Answers whether a title is watched and whether it should be ticked or hidden. One shared id set,
 * filled from the progress answer, serves the tick, the signature and the hiding, which also needs
 * the visitor's cookie setting.
 */
#include "web/ui/watched_marks.h"

#include "web/core/api_id_set.h"
#include "web/core/gate.h"
#include "web/core/model_cache.h"
#include "web/ui/home_model.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

ApiIdSet& watched_ids() {
  static ApiIdSet loaded(quor_watched_ids_path(), quor_watched_ids_from);
  return loaded;
}

}  // namespace

std::string quor_watched_ids_path() { return "/progress"; }

std::set<std::string> quor_watched_ids_from(const quor::json::Value& answer) {
  std::set<std::string> out;
  const quor::json::Value* list = answer.IsObject() ? jget_items(answer, "watched") : nullptr;
  if (!list) return out;
  // Entries that are not strings are skipped, and the set drops repeats.
  for (const quor::json::Value& id : list->GetArray())
    if (id.IsString()) out.emplace(quor::json::as_view(id));
  return out;
}

void quor_watched_load() { watched_ids().load(); }

std::string quor_title_places_path(std::string_view encoded_id) { return "/progress?id=" + std::string(encoded_id); }

// The id must already be percent-encoded, because it goes into the path as it stands.
void quor_forget_place_models(std::string_view encoded_id) {
  quor_forget_kept_model(quor_home_model_path());
  quor_forget_kept_model(quor_watched_ids_path());
  quor_forget_kept_model(quor_title_places_path(encoded_id));
}

bool quor_watched_has(std::string_view id) { return watched_ids().has(id); }

std::string quor_watched_signature() {
  // Changes with the setting as well as with the ids.
  return (quor_watched_hide_setting() ? "hide:" : "show:") + watched_ids().joined();
}

void quor_watched_tick(sbuf& sb, std::string_view id) {
  if (!quor_watched_has(id)) return;
  sb_puts(sb, "<span class='pc-watched' role='img' aria-label='Watched'>");
  quor_icon(sb, "check");
  sb_puts(sb, "</span>");
}

bool quor_watched_hide_setting() {
  // Read once per process; any value but "hide" means show.
  static const bool hide = quor_cookie("quor_watched", 16) == "hide";
  return hide;
}

bool quor_watched_hidden(std::string_view id) { return quor_watched_hide_setting() && quor_watched_has(id); }

}  // namespace quor::web
