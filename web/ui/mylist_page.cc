/*
 * Draws the watchlist as a grid of cards with a Remove form each. mylist_order filters and sorts
 * the items first, and the count, the sort links, the empty text and the grid all follow from its
 * result, so they agree with each other. The chosen order travels through mylist_path into the
 * sort links, the retry link and the address each Remove form returns to.
 */
#include "web/ui/mylist_page.h"

#include <algorithm>

#include "common/http_text.h"
#include "web/core/links.h"
#include "web/ui/assets.h"
#include "web/ui/cards.h"
#include "web/ui/forms.h"
#include "web/ui/html.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"
#include "web/ui/watchlist_button.h"

namespace quor::web {

namespace {

using quor::json::Value;

std::string count_text(std::size_t n) { return n == 1 ? "1 title" : std::to_string(n) + " titles"; }

void sort_links(sbuf& sb, MyListSort sort) {
  const std::vector<quor_label> links = {{"Recently added", quor_link(mylist_path(MyListSort::added))},
                                         {"Title A\xE2\x80\x93Z", quor_link(mylist_path(MyListSort::title))}};
  sb_puts(sb, "<nav class='ml-sort' aria-label='Sort My List'>");
  // The index is a position in links, so it must change together with their order: 0 is by adding,
  // 1 is by title.
  quor_chips(sb, &links, sort == MyListSort::title ? 1 : 0);
  sb_puts(sb, "</nav>");
}

// One card with its Remove form, which comes back to this page in the same order.
void item(sbuf& sb, const Value& card, std::string_view id, MyListSort sort) {
  sb_puts(sb, "<div class='acct-item ml-item'>");
  quor_card(sb, card, QUOR_SHELF_POSTER, "/title?id=%s", nullptr);
  const FormFields fields = {{"id", std::string(id)}, {"action", "remove"}, {"back", mylist_path(sort)}};
  quor_post_form_open(sb, "/watchlist", fields, "wl-remove");
  sb_puts(sb, "<button class='quor-btn ghost small' type='submit' aria-label='Remove ");
  // A card without a title is named by its id, so the button's label still tells which one it
  // removes.
  sb_html(sb, jget_str(card, "title").value_or(id));
  sb_puts(sb, " from My List'>Remove</button></form></div>");
}

}  // namespace

MyListSort mylist_sort_param(std::string_view text) { return text == "title" ? MyListSort::title : MyListSort::added; }

std::string mylist_path(MyListSort sort) { return sort == MyListSort::title ? "/watchlist?sort=title" : "/watchlist"; }

// The pointers lead into the caller's JSON document, which must outlive the result. Entries that
// are not objects or have no imDbId are left out, since a card could not be removed without its
// id; a null or non-array input gives an empty list.
std::vector<const Value*> mylist_order(const Value* items, MyListSort sort) {
  std::vector<const Value*> out;
  if (!items || !items->IsArray()) return out;
  for (const Value& card : items->GetArray())
    if (card.IsObject() && jget_str(card, "imDbId")) out.push_back(&card);
  if (sort == MyListSort::title)
    std::stable_sort(out.begin(), out.end(), [](const Value* a, const Value* b) {
      // A missing title compares as an empty string and so sorts before the titled cards.
      return ascii_lowered(jget_str(*a, "title").value_or("")) < ascii_lowered(jget_str(*b, "title").value_or(""));
    });
  return out;
}

void quor_mylist_content(sbuf& sb, const Value* items, MyListSort sort) {
  html_style(sb, quor_account_css());
  quor_watchlist_assets(sb);
  const std::vector<const Value*> cards = mylist_order(items, sort);
  sb_puts(sb, "<div class='quor-wrap acct mylist'><div class='ml-head'><h1 class='acct-name'>My List</h1>");
  // Null means the load failed, which must not read as an empty list: the visitor gets a retry
  // link in the same order, and no count.
  if (!items) {
    sb_puts(sb, "</div><p class='acct-empty'>My List could not be loaded just now. <a href='");
    sb_html(sb, quor_link(mylist_path(sort)));
    sb_puts(sb, "'>Try again</a></p></div>");
    return;
  }
  sb_puts(sb, "<p class='acct-note' data-ml-count aria-live='polite'>");
  sb_html(sb, count_text(cards.size()));
  sb_puts(sb, "</p></div>");
  if (!cards.empty()) sort_links(sb, sort);
  // The paragraph is written even when there are cards, only hidden, so that the page script can
  // reveal it once the last card is removed.
  sb_puts(sb, cards.empty() ? "<p class='acct-empty' data-ml-empty>" : "<p class='acct-empty' data-ml-empty hidden>");
  sb_html(sb, QUOR_MYLIST_EMPTY);
  sb_puts(sb, " <a href='");
  sb_html(sb, quor_link("/"));
  sb_puts(sb, "'>Find something to watch</a></p>");
  if (!cards.empty()) {
    sb_puts(sb, "<div class='acct-grid ml-grid' id='mylist'>");
    // The id can be dereferenced unchecked because mylist_order kept only cards that have one.
    for (const Value* card : cards) item(sb, *card, *jget_str(*card, "imDbId"), sort);
    sb_puts(sb, "</div>");
  }
  sb_puts(sb, "</div>");
}

void quor_mylist_page(sbuf& sb, const Value* items, MyListSort sort) {
  quor_page_begin(sb, "My List \xC2\xB7 DRAVE+", "mylist");
  quor_mylist_content(sb, items, sort);
  quor_page_end(sb);
}

}  // namespace quor::web
