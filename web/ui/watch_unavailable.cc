/*
 * Builds the complete 404 answer for a title that cannot be played, headers first and then the
 * page, and separately turns a link's start parameter into seconds or nothing.
 */
#include "web/ui/watch_unavailable.h"

#include <cmath>
#include <cstdlib>

#include "common/sbuf.h"
#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

std::string quor_watch_unavailable_answer(std::string_view id, const quor::json::Value* title_model) {
  const std::string_view name =
      title_model && title_model->IsObject() ? jget_str(*title_model, "title").value_or(id) : id;
  sbuf sb;
  sb_puts(sb, out_status_text(404));
  sb_puts(sb, "Cache-Control: no-store\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  quor_page_begin(sb, name, "");
  sb_puts(sb, "<div class='quor-wrap'><div class='quor-empty'><h1>");
  sb_html(sb, name);
  sb_puts(sb,
          "</h1><p>Not available: no file for this title yet. When the catalogue has one, it plays from the "
          "title page.</p><div class='detail-actions center'>");
  quor_button(sb, quor_link("/title?id=" + percent_encode(id)), "Back to the title", "", "");
  quor_button(sb, quor_link("/"), "Back to Home", "", "ghost");
  sb_puts(sb, "</div></div></div>");
  quor_page_end(sb);
  return sb.str();
}

std::optional<double> watch_start(const std::optional<std::string>& t) {
  if (!t || t->empty() || t->size() > 16) return std::nullopt;
  // Leaves only digits and dots, since strtod would also read signs, exponents, hex, "inf" and
  // "nan".
  if (t->find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double value = std::strtod(t->c_str(), &end);
  // The end check refuses what strtod reads only in part: "1.2.3" stops after "1.2", and "."
  // converts nothing.
  if (end != t->c_str() + t->size() || !std::isfinite(value) || value < 0 || value > 7 * 24 * 3600) return std::nullopt;
  return value;
}

}  // namespace quor::web
