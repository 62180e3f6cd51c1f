#include "web/ui/page.h"

#include "common/version.h"
#include "web/core/config.h"
#include "web/core/gate.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/post_guard.h"
#include "web/core/query.h"
#include "web/core/theme_cookie.h"
#include "web/ui/app_files.h"
#include "web/ui/assets.h"
#include "web/ui/card.h"
#include "web/ui/forms.h"
#include "web/ui/header_identity.h"
#include "web/ui/html.h"

namespace quor::web {

namespace {

// The current tab of the page being built: set by quor_page_begin, read again by
// quor_page_end for the bottom tab bar.
std::optional<std::string> g_active;

constexpr std::string_view kSvgOpen = "<svg class='ico' viewBox='0 0 24 24' aria-hidden='true' stroke-width='1.7'>";

void tab_icon(sbuf& sb, std::string_view id) {
  sb_puts(sb, kSvgOpen);
  if (id == "home")
    sb_puts(sb, "<path d='M3.5 10.5L12 3.8l8.5 6.7V20a1 1 0 01-1 1h-5v-6h-5v6h-5a1 1 0 01-1-1z'/>");
  else if (id == "movies")
    sb_puts(sb,
            "<rect x='3' y='4' width='18' height='16' rx='2'/><path d='M7 4v16M17 4v16M3 9h4M3 15h4M17 9h4M17 15h4'/>");
  else if (id == "series")
    sb_puts(sb, "<rect x='3' y='6' width='18' height='12.5' rx='2'/><path d='M8.5 2.5L12 6l3.5-3.5M8 21h8'/>");
  else if (id == "mylist")
    sb_puts(sb,
            "<path d='M6.5 3.5h11a1 1 0 011 1v16l-6.5-4.5-6.5 4.5v-16a1 1 0 011-1z'/><path d='M12 7.5v6M9 10.5h6'/>");
  else
    sb_puts(sb, "<circle cx='11' cy='11' r='6.5'/><path d='M16 16l4.5 4.5'/>");
  sb_puts(sb, "</svg>");
}

// Whether the visitor is outside the gate: they see the brand and the sign-in form, nothing
// of the account or the sections behind it.
bool visitor_signed_out() {
  const int mode = quor_auth_mode();
  if (mode == QUOR_AUTH_NONE) return false;
  if (mode == QUOR_AUTH_PASSWORD && quor_config("QUOR_PASSWORD", "").empty()) return false;
  return !quor_authenticated();
}

// A configured address when it is usable in an attribute; "/..." goes under the prefix.
std::string usable_address(std::string value) {
  if (value.empty() || value.find_first_of("'\"<>") != std::string::npos) return {};
  return value[0] == '/' ? quor_link(value) : value;
}

void menu_item(sbuf& sb, const char* cls, const std::string& href, std::string_view icon, const char* text) {
  sb_printf(sb, "<a class='%s' href='", cls);
  sb_html(sb, href);
  sb_puts(sb, "'>");
  sb_puts(sb, kSvgOpen);
  sb_puts(sb, icon);
  sb_puts(sb, "</svg>");
  sb_puts(sb, text);
  sb_puts(sb, "</a>");
}

// The account's profiles as one-click forms, filled in by the page script the first time the
// menu opens (a page does not load the account otherwise).
void profile_choices(sbuf& sb) {
  sb_puts(sb, "<div class='user-profiles' id='quorProfiles' role='group' aria-label='Profiles' hidden data-src='");
  sb_html(sb, quor_link("/account?format=json"));
  sb_puts(sb, "' data-action='");
  sb_html(sb, quor_link("/profile"));
  sb_puts(sb, "' data-back='");
  sb_html(sb, quor::web::quor_back_here());
  sb_puts(sb, "'><div class='user-drop-label'>Browse as</div></div>");
}

// The section tabs; the bottom bar (`icons`) draws each with its icon over the label.
void tab_links(sbuf& sb, const char* link_class, bool icons) {
  for (const quor_tab& tab : QUOR_TABS) {
    sb_puts(sb, link_class);
    sb_html(sb, quor_link(tab.path));
    sb_puts(sb, "'");
    if (g_active && *g_active == tab.id) sb_puts(sb, " aria-current='page'");
    sb_puts(sb, ">");
    if (icons) {
      tab_icon(sb, tab.id);
      sb_puts(sb, "<span>");
    }
    sb_html(sb, tab.label);
    sb_puts(sb, icons ? "</span></a>" : "</a>");
  }
}

// The search field of the navigation: a plain GET form to /search ("/" focuses it).
void nav_search(sbuf& sb) {
  sb_puts(sb, "<form class='quor-search' role='search' method='get' action='");
  sb_html(sb, quor_link("/search"));
  sb_puts(sb, "'>");
  sb_puts(sb, kSvgOpen);
  sb_puts(sb,
          "<circle cx='11' cy='11' r='6.5'/><path d='M16 16l4.5 4.5'/></svg><input type='search' id='quorSearch' "
          "name='q' placeholder='Search' aria-label='Search titles' autocomplete='off' enterkeyhint='search' "
          "maxlength='200'><kbd aria-hidden='true'>/</kbd></form>");
}

// The theme toggle: a POST to the settings route that keeps the choice in the "quor_theme"
// cookie and comes back here, so it works without the script (which sends the same form in
// the background and flips the page at once). Of its two buttons the theme shows the one
// that leads away from it: the moon in dark, the sun in light.
void theme_toggle(sbuf& sb) {
  sb_puts(sb, "<form class='theme-toggle' id='themeToggle' method='post' action='");
  sb_html(sb, quor_link("/settings"));
  sb_puts(sb, "'><input type='hidden' name='back' value='");
  sb_html(sb, quor_back_here());
  sb_puts(sb,
          "'><button class='icon-btn to-light' type='submit' name='theme' value='light' title='Switch to light' "
          "aria-label='Switch to light appearance'><svg class='ico' viewBox='0 0 24 24' aria-hidden='true'><path "
          "d='M21 12.8A9 9 0 1111.2 3a7 7 0 009.8 9.8z'/></svg></button><button class='icon-btn to-dark' "
          "type='submit' name='theme' value='dark' title='Switch to dark' aria-label='Switch to dark appearance'><svg "
          "class='ico' viewBox='0 0 24 24' aria-hidden='true'><circle cx='12' cy='12' r='4'/><path d='M12 2v2.5M12 "
          "19.5V22M2 12h2.5M19.5 12H22M4.9 4.9l1.8 1.8M17.3 17.3l1.8 1.8M4.9 19.1l1.8-1.8M17.3 6.7l1.8-1.8'/></svg>"
          "</button></form>\n");
}

}  // namespace

void quor_brand_mark(sbuf& sb) {
  sb_puts(
      sb,
      "<span class='quor-brand-mark'><svg viewBox='0 0 24 24' width='24' height='24' aria-hidden='true'>"
      "<circle cx='12' cy='12' r='10.4' fill='none' stroke='currentColor' stroke-width='1.3' opacity='.45'/>"
      "<path d='M12 3.6l2.6 6.1 6.1 2.3-6.1 2.3-2.6 6.1-2.6-6.1L3.3 12l6.1-2.3z' fill='currentColor'/></svg></span>");
}

std::string quor_avatar_letter(std::string_view name) {
  if (name.empty()) return {};
  const auto lead = static_cast<unsigned char>(name[0]);
  if (lead < 0x80) return std::string(1, static_cast<char>(lead >= 'a' && lead <= 'z' ? lead - 'a' + 'A' : lead));
  // A whole UTF-8 sequence: as many bytes as the lead byte announces, when they are there.
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length == 1 || name.size() < length) return "?";
  for (std::size_t i = 1; i < length; ++i)
    if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) return "?";
  return std::string(name.substr(0, length));
}

void user_menu(sbuf& sb) {
  const int mode = quor_auth_mode();
  if (mode == QUOR_AUTH_NONE) return;
  const bool password = mode == QUOR_AUTH_PASSWORD;
  if (password && quor_config("QUOR_PASSWORD", "").empty()) return;
  if (!quor_authenticated()) return;  // a signed-out visitor sees nothing of the account
  // The active profile when the account gives one: the name the account page shows.
  const auto& who = quor_header_identity();
  const std::string name = who ? who->name : quor_owner_label();
  const std::string letter = quor_avatar_letter(name);

  const std::string account = usable_address(quor_config("QUOR_ACCOUNT_URL", "/account"));
  // Our own sign-out changes state, so it is a POST form; a configured outside address
  // stays a link.
  const std::string logout_conf = quor_config("QUOR_LOGOUT_URL", "");
  const bool own_logout = password && logout_conf.empty();
  const std::string logout = own_logout ? quor_link("/logout") : usable_address(logout_conf);

  // A disclosure that opens without the script: <details> with the chip as its summary.
  sb_puts(sb,
          "<details class='usermenu' id='quorUserMenu'><summary class='user-chip' id='quorUserChip' "
          "title='Account / sign out' aria-controls='quorUserDrop'>");
  const int profile = who ? who->profile : -1;
  sb_printf(sb, "<span class='user-avatar' aria-hidden='true' style='background:%.*s'>",
            static_cast<int>(quor_avatar_colour(profile).size()), quor_avatar_colour(profile).data());
  if (!who || !html_picture(sb, {.url = who->picture, .size = "original", .alt = ""})) sb_html(sb, letter);
  sb_puts(sb, "</span><span class='user-email'>");
  sb_html(sb, name);
  sb_puts(sb, "</span><svg class='ico' viewBox='0 0 24 24' aria-hidden='true'><path d='M6 9l6 6 6-6'/></svg>");
  sb_puts(sb, "</summary><div class='user-drop' id='quorUserDrop'><div class='user-drop-head'><div class='ud-name'>");
  sb_html(sb, name);
  sb_puts(sb, "</div><div class='ud-email'>");
  sb_html(sb, password ? "Signed in with the password" : "Signed in");
  sb_puts(sb, "</div></div><div class='user-drop-sep'></div>");
  menu_item(sb, "user-item", quor_link("/settings"),
            "<circle cx='12' cy='12' r='3'/><path d='M12 2.5v3M12 18.5v3M2.5 12h3M18.5 12h3M5.3 5.3l2.1 2.1M16.6 "
            "16.6l2.1 2.1M5.3 18.7l2.1-2.1M16.6 7.4l2.1-2.1'/>",
            "Settings");
  if (!account.empty())
    menu_item(sb, "user-item", account, "<circle cx='12' cy='8' r='4'/><path d='M4 21c1.5-4 4.5-6 8-6s6.5 2 8 6'/>",
              "Account");
  // The profile choice: the account page's profile forms.
  menu_item(
      sb, "user-item", quor_link("/account#profiles"),
      "<circle cx='8' cy='9' r='3'/><circle cx='16.5' cy='9' r='3'/><path d='M2.5 19c.9-3 3-4.5 5.5-4.5s4.6 1.5 5.5 "
      "4.5M13 14.8c1-.6 2.2-.9 3.5-.9 2.5 0 4.6 1.5 5.5 4.5'/>",
      quor_profile_cookie() ? "Switch profile" : "Profiles");
  profile_choices(sb);
  constexpr std::string_view kSignOutIcon = "<path d='M15 4h4a1 1 0 011 1v14a1 1 0 01-1 1h-4M10 17l5-5-5-5M15 12H3'/>";
  if (own_logout) {
    sb_puts(sb, "<form class='user-form' method='post' action='");
    sb_html(sb, logout);
    sb_puts(sb, "'><button class='user-item danger' type='submit'>");
    sb_puts(sb, kSvgOpen);
    sb_puts(sb, kSignOutIcon);
    sb_puts(sb, "</svg>Sign out</button></form>");
  } else if (!logout.empty()) {
    menu_item(sb, "user-item danger", logout, kSignOutIcon, "Sign out");
  }
  sb_puts(sb, "</div></details>");
}

namespace {

void document_head(sbuf& sb, std::string_view title, const std::optional<std::string>& theme) {
  sb_puts(sb, "<!DOCTYPE html>\n<html lang='en'");
  if (theme) sb_printf(sb, " data-theme='%s'", theme->c_str());
  sb_puts(sb,
          "><head>\n<meta charset='utf-8'>\n<meta name='viewport' "
          "content='width=device-width,initial-scale=1,viewport-fit=cover'>\n<meta name='color-scheme' content='dark "
          "light'>\n<title>");
  sb_html(sb, title);
  sb_puts(sb, "</title>\n");
}

}  // namespace

// A theme chosen on the settings page holds before any script runs.
void quor_document_head(sbuf& sb, std::string_view title) { document_head(sb, title, quor_theme_cookie()); }

void quor_document_head_unthemed(sbuf& sb, std::string_view title) { document_head(sb, title, std::nullopt); }

namespace {

// The navigation bar of a page that draws it after main (see quor_page_begin_main_first).
std::string g_late_nav;

void page_begin(sbuf& sb, std::string_view title, std::string_view active, bool main_first) {
  g_active = active.empty() ? std::nullopt : std::optional<std::string>(active);
  const bool signed_out = visitor_signed_out();
  const bool bare = quor_wants_bare();
  quor_document_head(sb, title.empty() ? std::string_view("DRAVE+") : title);
  if (bare) sb_puts(sb, "<meta name='robots' content='noindex'>\n");
  sb_puts(sb, "<link rel='icon' type='image/png' href='");
  sb_puts(sb, card_brand_favicon());
  sb_puts(sb, "'>\n");
  quor_app_head(sb);
  html_script(sb, quor_head_js());
  sb_puts(sb, "<style>\n");
  sb_puts(sb, quor_theme_css());
  sb_putn(sb, quor_css(), quor_css_len());
  sb_puts(sb, quor_usermenu_css());
  sb_puts(sb, quor_browse_css());
  sb_puts(sb, quor_embedded_css());
  sb_putn(sb, card_css(), card_css_len());
  sb_puts(sb, main_first ? "</style>\n</head>\n<body class='nav-late'>\n" : "</style>\n</head>\n<body>\n");
  sb_puts(sb, "<a class='skip-link' href='#main'>Skip to content</a>\n");

  const std::size_t nav_at = sb.len;
  sb_puts(sb, "<nav class='quor-nav' aria-label='Main'><a class='quor-brand' href='");
  sb_html(sb, quor_link("/"));
  sb_puts(sb, "' aria-label='DRAVE+ home'>");
  quor_brand_mark(sb);
  sb_puts(sb, "<span>DRAVE<em>+</em></span></a><div class='quor-tabs'>");
  if (!signed_out) tab_links(sb, "<a class='quor-tab' href='", false);
  sb_puts(sb, "</div><div class='quor-nav-right'>");
  if (!signed_out) nav_search(sb);
  theme_toggle(sb);
  user_menu(sb);
  sb_puts(sb, "</div></nav>\n");
  if (main_first) {
    g_late_nav = std::string(sb.view().substr(nav_at));
    sb.len = nav_at;
    sb.buf[nav_at] = '\0';
  }
  sb_puts(sb, "<main class='quor-main' id='main' tabindex='-1'>\n");
}

}  // namespace

void quor_page_begin(sbuf& sb, std::string_view title, std::string_view active) {
  page_begin(sb, title, active, false);
}

void quor_page_begin_main_first(sbuf& sb, std::string_view title, std::string_view active) {
  page_begin(sb, title, active, true);
}

void quor_page_end(sbuf& sb) {
  sb_puts(sb, "</main>\n");
  sb_puts(sb, g_late_nav);
  g_late_nav.clear();
  sb_puts(sb, "<footer class='quor-footer'><div class='quor-wrap quor-foot'><span class='quor-foot-brand'>");
  quor_brand_mark(sb);
  sb_puts(sb, "<span>DRAVE<em>+</em></span></span><span>Self-hosted streaming front end</span>");
  // The model's JSON stays one query away (format=json) and the specimen at its address,
  // but neither is a footer link: they are for developers, not for viewers.
  static constexpr std::pair<const char*, const char*> kLinks[] = {{"/settings", "Settings"}};
  const bool signed_out = visitor_signed_out();
  for (const auto& [path, label] : kLinks) {
    if (signed_out) break;
    sb_puts(sb, "<span class='quor-foot-sep'>\xC2\xB7</span><a href='");
    sb_puts(sb, quor_link(path));
    sb_puts(sb, "'>");
    sb_puts(sb, label);
    sb_puts(sb, "</a>");
  }
  sb_puts(sb, "<span class='quor-foot-spacer'></span><span>v" QUOR_VERSION "</span></div></footer>\n");
  if (!signed_out) {
    sb_puts(sb, "<nav class='quor-tabbar' aria-label='Sections'>");
    tab_links(sb, "<a href='", true);
    sb_puts(sb, "</nav>\n");
  }
  sb_puts(sb, "<script>\n");
  sb_puts(sb, quor_theme_js());
  sb_puts(sb, "</script>\n<script>\n");
  sb_putn(sb, quor_js(), quor_js_len());
  sb_puts(sb, "\n</script>\n");
  if (!signed_out) html_script(sb, quor_suggest_js());
  html_script(sb, quor_couch_js());
  sb_puts(sb, "</body></html>\n");
}

void quor_page_emit(const sbuf* sb) {
  out_status(200);
  out_header("Cache-Control: no-store");
  out_body("text/html; charset=utf-8", sb ? sb->view() : std::string_view());
}

}  // namespace quor::web
