/*
 * Writes the account page as HTML into one sbuf, so the order of calls is the order on the page.
 * quor_account_page puts the page shell around quor_account_content, which writes the styles, then
 * the identity, the memberships, the profiles and two grids of cards, reading each from JSON
 * values it does not own. Both grids go through card_grid, which tells a failed list from an empty
 * one and hands each card to a lambda. Text from the JSON goes through sb_html so that markup
 * characters in a name stay text; sb_puts is for fixed markup. The signed-out functions use the
 * same shell and styles but read no account data.
 */
#include "web/ui/account_page.h"

#include <string>

#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/cards.h"
#include "web/ui/forms.h"
#include "web/ui/html.h"
#include "web/ui/jread.h"
#include "web/ui/mylist_page.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

namespace {

using quor::json::Value;

// Opens the section only: each caller writes the closing "</section>" itself, on every path. The
// id comes before the title here but after it in html_section_open.
void section_open(sbuf& sb, std::string_view id, std::string_view title) {
  html_section_open(sb, "acct-sec", title, id);
}

// An empty href leaves out the whole link and ignores the label, which is how the notes without a
// way on are made.
void empty_note(sbuf& sb, std::string_view text, std::string_view href, std::string_view label) {
  sb_puts(sb, "<p class='acct-empty'>");
  sb_html(sb, text);
  if (!href.empty()) {
    sb_puts(sb, " <a href='");
    sb_html(sb, href);
    sb_puts(sb, "'>");
    sb_html(sb, label);
    sb_puts(sb, "</a>");
  }
  sb_puts(sb, "</p>");
}

// Only a to z is changed, so "guest" gives 'G' and "7up" keeps '7'; an empty name gives '?', so
// the avatar is never blank.
char initial(std::string_view name) {
  const char c = name.empty() ? '?' : name[0];
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The name is the first of these that has text: name, display_name, email, a fixed phrase. The
// value "guest" counts as no name, so "guest" with the display name "Demo" shows "Demo".
void identity(sbuf& sb, const Value& account) {
  const std::string_view email = jget_str(account, "email").value_or("");
  std::string_view name = jget_str(account, "name").value_or("");
  if (name.empty() || name == "guest") name = jget_str(account, "display_name").value_or("");
  if (name.empty()) name = email.empty() ? std::string_view("DRAVE+ member") : email;
  sb_puts(sb, "<div class='acct-head'><span class='acct-avatar' aria-hidden='true'>");
  // The view below has length 1 and points at this variable, so the letter needs a name and a
  // lifetime of its own; there is no terminating zero.
  const char letter = initial(name);
  sb_html(sb, std::string_view(&letter, 1));
  sb_puts(sb, "</span><div><h1 class='acct-name'>");
  sb_html(sb, name);
  sb_puts(sb, "</h1>");
  // When the email already stood in as the name, this comparison keeps it from being printed
  // twice.
  if (!email.empty() && email != name) {
    sb_puts(sb, "<p class='acct-mail'>");
    sb_html(sb, email);
    sb_puts(sb, "</p>");
  }
  sb_puts(sb, "</div></div>");
}

void memberships(sbuf& sb, const Value& account) {
  section_open(sb, "memberships", "Membership");
  // Null leads to the note; anything else is walked with GetArray without another check, so this
  // relies on jget_items giving an array or null.
  const Value* list = jget_items(account, "memberships");
  if (!list) {
    empty_note(sb, "No active membership on this account.", "", "");
  } else {
    sb_puts(sb, "<div class='acct-members'>");
    for (const Value& m : list->GetArray()) {
      sb_puts(sb, "<div class='acct-member'><b>");
      sb_html(sb, jget_str(m, "name").value_or("Membership"));
      sb_puts(sb, "</b>");
      if (auto desc = jget_str(m, "description")) {
        sb_puts(sb, "<span>");
        sb_html(sb, *desc);
        sb_puts(sb, "</span>");
      }
      if (auto expiry = jget_str(m, "expiration")) {
        sb_puts(sb, "<span>Active until ");
        // Keeps the date only: in "2030-12-31T23:59:59Z" the T is at index 10, so the first 10
        // characters remain. Without a T, find gives npos and substr keeps the whole text.
        sb_html(sb, expiry->substr(0, expiry->find('T')));
        sb_puts(sb, "</span>");
      }
      sb_puts(sb, "</div>");
    }
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</section>");
}

// Each tile is a form of its own that posts the profile's id and asks to come back to /account, so
// choosing a profile needs no script. A profile that is turned off still gets its tile, with the
// button disabled.
void profile_tile(sbuf& sb, const Value& p, int current) {
  const int id = jread_int(quor::json::get_present(p, "id"));
  const bool enabled = jread_flag(quor::json::get_present(p, "enabled"));
  const std::string_view name = jget_str(p, "name").value_or("Profile");
  quor_post_form_open(sb, "/profile", {{"profile", std::to_string(id)}, {"back", "/account"}}, "acct-profile-form");
  sb_puts(sb, "<button class='acct-profile' type='submit'");
  if (id == current) sb_puts(sb, " aria-current='true'");
  if (!enabled) sb_puts(sb, " disabled");
  sb_puts(sb, "><span class='acct-pic'>");
  const auto poster = jget_str(p, "poster");
  // The letter is the fallback both for a missing poster and for html_picture returning false. The
  // order of the test matters: *poster is read only once the poster is known to exist.
  if (!poster || !html_picture(sb, {.url = *poster, .size = "original", .loading = "lazy"})) {
    const char letter = initial(name);
    sb_html(sb, std::string_view(&letter, 1));
  }
  sb_puts(sb, "</span><span class='acct-pname'>");
  sb_html(sb, name);
  sb_puts(sb, "</span>");
  // Being the current profile wins over being turned off, so a tile that is both says "Watching
  // now" while its button stays disabled.
  if (id == current)
    sb_puts(sb, "<small>Watching now</small>");
  else if (!enabled)
    sb_puts(sb, "<small>Turned off</small>");
  sb_puts(sb, "</button></form>");
}

void profiles(sbuf& sb, const Value& account, int current) {
  section_open(sb, "profiles", "Profiles");
  const Value* list = jget_items(account, "profiles");
  if (!list) {
    empty_note(sb, "This account has no profiles.", "", "");
  } else {
    sb_puts(sb, "<p class='acct-note'>Each profile keeps its own continue watching and watchlist.</p>");
    sb_puts(sb, "<div class='acct-profiles'>");
    for (const Value& p : list->GetArray()) profile_tile(sb, p, current);
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</section>");
}

// What a grid of the user's cards says around them: its section, the note when the list
// could not be loaded, and the note with a way on when it is empty.
struct CardGrid {
  // The id is also the fragment that the forms' back addresses name, as in "/account#continue", so
  // change both together. grid_class is written without escaping and must be fixed text.
  std::string_view id, heading, grid_class;
  // empty_href is a site path without the link prefix: card_grid passes it through quor_link, and
  // adding the prefix here would apply it twice.
  std::string_view failed, empty, empty_href, empty_label;
};

// The grid's section with one "acct-item" per card that has an id, each drawn by `item`.
template <typename Item>
void card_grid(sbuf& sb, const Value* items, const CardGrid& g, Item item) {
  section_open(sb, g.id, g.heading);
  // Null means the list could not be loaded and offers a reload of this page. A value that is not
  // an array is treated like an empty array, so GetArray below only ever sees a filled one.
  if (!items) {
    empty_note(sb, g.failed, quor_link("/account"), "Try again");
  } else if (!items->IsArray() || items->Empty()) {
    empty_note(sb, g.empty, quor_link(g.empty_href), g.empty_label);
  } else {
    sb_puts(sb, "<div class='");
    sb_puts(sb, g.grid_class);
    sb_puts(sb, "'>");
    for (const Value& card : items->GetArray()) {
      const std::string_view id = jget_str(card, "imDbId").value_or("");
      // Both grids build their forms from the id, so a card without one could not be removed and
      // is left out.
      if (id.empty()) continue;
      item(card, id);
    }
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</section>");
}

void continue_grid(sbuf& sb, const Value* items) {
  const CardGrid grid = {.id = "continue",
                         .heading = "Continue Watching",
                         .grid_class = "acct-grid landscape",
                         .failed = "Continue watching could not be loaded just now.",
                         .empty = "Nothing to resume yet. Titles you start watching show up here.",
                         .empty_href = "/",
                         .empty_label = "Find something to watch"};
  card_grid(sb, items, grid, [&sb](const Value& card, std::string_view id) {
    sb_puts(sb, "<div class='acct-item'>");
    // Passed by address to the card below, so it has to be a named local that lives through that
    // call.
    const card_extras extras = card_continue_extras(card);
    quor_card_landscape(sb, card, card_resume_href(card), &extras);
    // A film is sent with s and e as "0", the same fields as an episode. The fragment in back
    // returns the visitor to this section instead of the top of the page.
    const FormFields fields = {{"id", std::string(id)},
                               {"s", std::to_string(jread_int(quor::json::get_present(card, "season")))},
                               {"e", std::to_string(jread_int(quor::json::get_present(card, "episode")))},
                               {"back", "/account#continue"}};
    quor_post_button(sb, "/continue", fields, "Remove", "", "ghost small");
    sb_puts(sb, "</div>");
  });
}

void watchlist_grid(sbuf& sb, const Value* items) {
  const CardGrid grid = {.id = "watchlist",
                         .heading = "My List",
                         .grid_class = "acct-grid",
                         .failed = "My List could not be loaded just now.",
                         .empty = QUOR_MYLIST_EMPTY,
                         .empty_href = "/",
                         .empty_label = "Browse the catalogue"};
  card_grid(sb, items, grid, [&sb](const Value& card, std::string_view id) {
    // Every card here comes from the watchlist itself, so its id is marked as listed before the
    // button is drawn; the page's test expects the button to offer "remove".
    quor_watchlist_mark(id, true);
    sb_puts(sb, "<div class='acct-item'>");
    quor_card(sb, card, QUOR_SHELF_POSTER, "/title?id=%s", nullptr);
    quor_watchlist_button(sb, id, "/account#watchlist");
    sb_puts(sb, "</div>");
  });
}

}  // namespace

// A missing account, or one that is not an object, is replaced by an empty object. The sections
// then need no null checks and fall back by themselves: "DRAVE+ member", no membership, no
// profiles.
void quor_account_content(sbuf& sb, const AccountPage& page) {
  static const Value kEmpty(rapidjson::kObjectType);
  const Value& account = page.account && page.account->IsObject() ? *page.account : kEmpty;
  html_style(sb, quor_account_css());
  sb_puts(sb, "<div class='quor-wrap acct'>");
  identity(sb, account);
  memberships(sb, account);
  profiles(sb, account, page.profile);
  continue_grid(sb, page.continued);
  watchlist_grid(sb, page.watchlist);
  sb_puts(sb, "</div>");
}

// The two cases differ in their advice and in the way on: an unknown account gets no link, while a
// visitor who is not signed in gets one to Home.
void quor_account_signed_out(sbuf& sb, bool unknown) {
  html_style(sb, quor_account_css());
  sb_puts(sb, "<div class='acct'>");
  if (unknown)
    quor_empty(sb, "DRAVE+ does not know this account",
               "The identity this server was signed in with is not known to DRAVE+ any more. Run "
               "\"dravel-quor login\" on the machine that runs this server to sign in again, then reload this page.",
               "", "");
  else
    quor_empty(sb, "Not signed in to DRAVE+",
               "Your account, profiles, continue watching and watchlist come from your DRAVE+ account. Run "
               "\"dravel-quor login\" on the machine that runs this server, restart it, then reload this page.",
               quor_link("/"), "Back to Home");
  sb_puts(sb, "</div>");
}

void quor_account_page(sbuf& sb, const AccountPage& page) {
  // The escapes are the UTF-8 bytes of a middle dot. The space after them is needed: a hex escape
  // takes every hex digit that follows, and the D of the name would be one.
  quor_page_begin(sb, "Account \xC2\xB7 DRAVE+", "");
  quor_account_content(sb, page);
  quor_page_end(sb);
}

void quor_account_signed_out_page(sbuf& sb, bool unknown) {
  quor_page_begin(sb, "Account \xC2\xB7 DRAVE+", "");
  quor_account_signed_out(sb, unknown);
  quor_page_end(sb);
}

}  // namespace quor::web
