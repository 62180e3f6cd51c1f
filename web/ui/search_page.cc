#include "web/ui/search_page.h"

#include "web/core/links.h"
#include "web/ui/grid.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"
#include "common/text_codec.h"

namespace quor::web {

namespace json = quor::json;

namespace {

void search_form(sbuf& sb, std::string_view query) {
  sb_puts(sb, "<form class='search-form' role='search' method='get' action='");
  sb_html(sb, quor_link("/search"));
  sb_puts(sb,
          "'><label class='search-label' for='quorSearchPage'>Search titles</label><div class='search-box'>"
          "<svg class='ico' viewBox='0 0 24 24' aria-hidden='true'><circle cx='11' cy='11' r='6.5'/>"
          "<path d='M16 16l4.5 4.5'/></svg><input type='search' id='quorSearchPage' name='q' "
          "placeholder='Titles, genres, years' autocomplete='off' enterkeyhint='search' maxlength='200' value='");
  sb_html(sb, query);
  sb_puts(sb, "'");
  if (query.empty()) sb_puts(sb, " autofocus");
  sb_puts(sb, "><button class='quor-btn small' type='submit'>Search</button></div></form>");
}

}  // namespace

std::string search_api_path(std::string_view query, std::int64_t page) {
  return quor_page_path("/search", "q", query, page, false);
}

std::string search_href(std::string_view query, std::int64_t page) {
  return quor_link(quor_page_path("/search", "q", query, page, true));
}

void quor_search_page(sbuf& sb, const json::Value* model, std::string_view query) {
  const std::string_view shown = model ? jget_str(*model, "query").value_or(query) : query;
  quor_page_begin(sb, shown.empty() ? "Search \xC2\xB7 DRAVE+" : std::string(shown) + " \xC2\xB7 Search \xC2\xB7 DRAVE+",
                  "search");
  sb_puts(sb, "<div class='quor-wrap search'><h1 class='browse-title'>Search</h1>");
  search_form(sb, shown);
  if (!model || shown.empty()) {
    sb_puts(sb, "<p class='search-hint'>Type a title and press Enter. Press <kbd>/</kbd> on any page to search.</p>");
  } else {
    const std::int64_t total = model_int(*model, "total", 0);
    const json::Value* cards = jget_items(*model, "cards");
    if (total == 0 || !cards) {
      quor_empty(sb, "Nothing found",
                 "No titles match \xE2\x80\x9C" + std::string(shown) +
                     "\xE2\x80\x9D. Check the spelling or try fewer words; the field above still holds your search.",
                 "", "");
    } else {
      sb_puts(sb, "<p class='browse-sub' role='status'>");
      sb_printf(sb, "%lld %s for \xE2\x80\x9C", static_cast<long long>(total), total == 1 ? "title" : "titles");
      sb_html(sb, shown);
      sb_puts(sb, "\xE2\x80\x9D</p>");
      quor_poster_grid(sb, cards);
      const std::string q(shown);
      quor_pager(sb, model_int(*model, "page", 1), model_int(*model, "pages", 1),
                 [&](std::int64_t p) { return search_href(q, p); });
    }
  }
  sb_puts(sb, "</div>\n");
  quor_page_end(sb);
}

}  // namespace quor::web
