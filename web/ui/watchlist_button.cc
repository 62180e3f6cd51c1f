/*
 * Draws the form button that puts a title on the watchlist or takes it off, and keeps the ids that
 * decide which. Loading, lookup, marking and the signature share one set, built with the path and
 * parser defined here. A load or mark must come before the button is drawn, because its state is
 * fixed as it is written.
 */
#include "web/ui/watchlist_button.h"

#include "web/core/api_id_set.h"
#include "web/ui/assets.h"
#include "web/ui/forms.h"
#include "web/ui/html.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

ApiIdSet& watchlist_ids() {
  static ApiIdSet on_list(quor_watchlist_ids_path(), quor_watchlist_ids_from);
  return on_list;
}

}  // namespace

std::set<std::string> quor_watchlist_ids_from(const quor::json::Value& answer) {
  std::set<std::string> out;
  // An answer of the wrong shape gives an empty set, just as an empty list does.
  const quor::json::Value* list = answer.IsObject() ? quor::json::get(answer, "ids") : nullptr;
  if (!list || !list->IsArray()) return out;
  // Entries that aren't strings are skipped and repeats collapse: ["a", 7, "a"] gives only "a".
  for (const auto& id : list->GetArray())
    if (id.IsString()) out.emplace(quor::json::as_view(id));
  return out;
}

std::string quor_watchlist_ids_path() { return "/watchlist?fields=ids"; }

void quor_watchlist_load() { watchlist_ids().load(); }

std::string quor_watchlist_signature() { return watchlist_ids().joined(); }

bool quor_watchlist_has(std::string_view id) { return watchlist_ids().has(id); }

void quor_watchlist_mark(std::string_view id, bool on) { watchlist_ids().mark(id, on); }

void quor_watchlist_assets(sbuf& sb) {
  // Never reset once true, so later buttons add no second copy.
  static bool assets_sent = false;
  if (assets_sent) return;
  html_style(sb, quor_watchlist_css(), "");
  html_script(sb, quor_watchlist_js(), "");
  assets_sent = true;
}

void quor_watchlist_button(sbuf& sb, std::string_view id, std::string_view back) {
  // Both labels are drawn; the form's "on" class shows one. The script
  // (shared/quor_watchlist.js) posts the form and flips the class; on any failure it sends
  // the form the plain way.
  quor_watchlist_assets(sb);
  const bool on = quor_watchlist_has(id);
  // The action is the opposite of the current state: a listed title posts "remove".
  const FormFields fields = {
      {"id", std::string(id)}, {"action", on ? "remove" : "add"}, {"back", quor_back_checked(back)}};
  quor_post_form_open(sb, "/watchlist", fields, on ? "wl-toggle on" : "wl-toggle");
  sb_puts(sb, on ? "<button class='quor-btn ghost' type='submit' aria-pressed='true'>"
                 : "<button class='quor-btn ghost' type='submit' aria-pressed='false'>");
  sb_puts(sb, "<span class='wl-add'>");
  quor_icon(sb, "plus");
  sb_puts(sb, "My List</span><span class='wl-on'>");
  quor_icon(sb, "check");
  sb_puts(sb, "On My List</span></button></form>");
}

}  // namespace quor::web
