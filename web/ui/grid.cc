/*
 * Draws the grid and pager of the list pages and reads the values they depend on. A page number
 * comes in as query text through quor_page_param, and the model's own numbers through model_int;
 * quor_pager then turns page and count into links by calling the caller's PageHref for each
 * target. Odd input is never an error here: it falls back to a default, is clamped, or draws
 * nothing.
 */
#include "web/ui/grid.h"

#include <algorithm>

#include "web/ui/cards.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

constexpr std::int64_t kAround = 2;  // pages shown on each side of the current one

void page_link(sbuf& sb, const PageHref& href, std::int64_t page, std::int64_t current) {
  if (page == current) {
    sb_printf(sb, "<span class='pager-num' aria-current='page'>%lld</span>", static_cast<long long>(page));
    return;
  }
  sb_puts(sb, "<a class='pager-num' href='");
  sb_html(sb, href(page));
  sb_printf(sb, "'>%lld</a>", static_cast<long long>(page));
}

void step_link(sbuf& sb, const PageHref& href, std::int64_t page, bool enabled, const char* rel, const char* label) {
  if (!enabled) {
    sb_printf(sb, "<span class='pager-step' aria-disabled='true'>%s</span>", label);
    return;
  }
  sb_printf(sb, "<a class='pager-step' rel='%s' href='", rel);
  sb_html(sb, href(page));
  sb_printf(sb, "'>%s</a>", label);
}

}  // namespace

void quor_poster_grid(sbuf& sb, const quor::json::Value* cards) {
  if (!cards || !cards->IsArray() || cards->Empty()) return;
  sb_puts(sb, "<div class='quor-grid'>");
  for (const quor::json::Value& card : cards->GetArray())
    quor_card(sb, card, QUOR_SHELF_POSTER, kTitlePattern, nullptr);
  sb_puts(sb, "</div>\n");
}

// Clamping comes before the links are made, so page 9 of 5 is drawn as page 5, with "Next"
// disabled and "Previous" leading to 4.
void quor_pager(sbuf& sb, std::int64_t page, std::int64_t pages, const PageHref& href) {
  if (pages <= 1) return;
  page = std::max<std::int64_t>(1, std::min(page, pages));
  sb_puts(sb, "<nav class='pager' aria-label='Pages'>");
  step_link(sb, href, page - 1, page > 1, "prev", "&lsaquo; Previous");
  sb_puts(sb, "<span class='pager-nums'>");
  for (std::int64_t p = 1; p <= pages; ++p) {
    const bool near = p == 1 || p == pages || (p >= page - kAround && p <= page + kAround);
    if (!near) {
      // Jumps to just before the next page worth showing, and the loop's ++p lands on it. For page
      // 10 of 20, p = 2 becomes 7 and continues at 8; after 12, p = 13 becomes 19 and continues at
      // 20. Each side thus gets at most one gap.
      if (p < page)
        p = page - kAround - 1;
      else
        p = pages - 1;
      sb_puts(sb, "<span class='pager-gap' aria-hidden='true'>&hellip;</span>");
      continue;
    }
    page_link(sb, href, p, page);
  }
  sb_puts(sb, "</span>");
  step_link(sb, href, page + 1, page < pages, "next", "Next &rsaquo;");
  sb_puts(sb, "</nav>\n");
}

std::int64_t quor_page_param(std::string_view text) {
  constexpr std::int64_t kMax = 1000000000;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::int64_t n = 0;
  bool digits = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    digits = true;
    // Holding n at kMax + 1 on each digit keeps the product far inside 64 bits, however long the
    // number is.
    n = std::min<std::int64_t>(n * 10 + (text[i] - '0'), kMax + 1);
  }
  // "+5" and "12abc" give 5 and 12, while "-3", "abc" and "0" give 1.
  if (!digits || negative || n == 0) return 1;
  return std::min(n, kMax);
}

bool model_degraded(const quor::json::Value& model) {
  const quor::json::Value* v = quor::json::get_present(model, "degraded");
  return v && v->IsBool() && v->GetBool();
}

void quor_degraded_notice(sbuf& sb, const quor::json::Value& model) {
  if (!model_degraded(model)) return;
  sb_puts(sb,
          "<p class='browse-warn quor-degraded' role='status'>Some titles could not be loaded just now. Reload the "
          "page in a moment to see them all.</p>");
}

std::int64_t model_int(const quor::json::Value& model, std::string_view key, std::int64_t fallback) {
  const quor::json::Value* v = quor::json::get_present(model, key);
  // A number in quotes or with a fraction is not an integer here and gives the fallback.
  return v && v->IsInt64() ? v->GetInt64() : fallback;
}

}  // namespace quor::web
