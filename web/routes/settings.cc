// /settings: GET draws the card style, theme and watched-titles form; POST (same-site
// only) keeps the choices (the navigation's theme toggle posts the theme alone) in the "quor_card", "quor_theme" and
// "quor_watched" cookies and comes back to the page. A form without "watched" leaves shelves showing watched titles.
#include "web/core/card_style.h"
#include "web/core/form.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/page.h"
#include "web/ui/settings_page.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"

using namespace quor::web;

namespace {

// The navigation's theme toggle: a form with only "theme" (and "back"). It changes nothing
// but how this browser draws pages, so a signed-out visitor may use it too: back to the page
// it came from, or JSON for the page script.
[[noreturn]] void theme_toggle(const std::string& body, const std::string& theme) {
  if (theme != "dark" && theme != "light") quor_error_page(400, "Choose a theme: dark or light.");
  quor_form_cookie_answer(body, quor_cookie_line("quor_theme", theme, QUOR_SETTINGS_COOKIE_AGE),
                          quor_json_ok_body("theme", theme));
}

}  // namespace

int main() {
  quor_allow_methods("GET, HEAD, POST");
  const bool post = quor_request_method() == "POST";
  std::string body;
  if (post) {
    quor_require_same_site_post();
    body = quor_form_body();
    if (!quor_form_field(body, "card") && !quor_form_field(body, "watched"))
      theme_toggle(body, quor_form_field(body, "theme").value_or(""));
  }
  quor_require_login();
  if (!post) {
    sbuf sb;
    quor_settings_page(sb, quor_card_style(), quor_theme_cookie().value_or("system"), quor_query("saved") == "1",
                       quor_watched_hide_setting());
    quor_page_emit(&sb);
  }
  const int style = quor_card_style_parse(quor_form_field(body, "card").value_or("").c_str());
  const std::string theme = quor_form_field(body, "theme").value_or("");
  const std::string watched = quor_form_field(body, "watched").value_or("show");
  if (style < 0 || (theme != "system" && theme != "dark" && theme != "light") ||
      (watched != "show" && watched != "hide"))
    quor_error_page(400,
                    "Choose a card style (tv or classic), a theme (system, dark or light) and whether shelves "
                    "show watched titles (show or hide).");
  const std::string cookies =
      quor_cookie_line("quor_card", quor_card_style_name(style), QUOR_SETTINGS_COOKIE_AGE) +
      quor_cookie_line("quor_theme", theme, theme == "system" ? 0 : QUOR_SETTINGS_COOKIE_AGE) +
      quor_cookie_line("quor_watched", watched, watched == "show" ? 0 : QUOR_SETTINGS_COOKIE_AGE);
  out_redirect(quor_link("/settings?saved=1"), cookies);
}
