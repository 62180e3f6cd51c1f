/*
 * Draws the page of one person from a JSON model, writing top to bottom into the buffer between
 * quor_page_begin and quor_page_end. Facts, biography and stills are left out when the model has
 * nothing for them, while the portrait falls back to an initial. Names, facts and biography text
 * are written with sb_html, so markup in them shows as text. Page links go through person_href,
 * which adds the site prefix that person_api_path leaves out.
 */
#include "web/ui/person_page.h"

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/grid.h"
#include "web/ui/html.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace json = quor::json;

namespace {

// The value decides whether the row exists: a birth place without a birthday is not shown.
void fact(sbuf& sb, std::string_view label, std::string_view value, std::string_view extra) {
  if (value.empty()) return;
  sb_puts(sb, "<div class='info-row'><dt>");
  sb_html(sb, label);
  sb_puts(sb, "</dt><dd>");
  sb_html(sb, value);
  if (!extra.empty()) {
    sb_puts(sb, " &middot; ");
    sb_html(sb, extra);
  }
  sb_puts(sb, "</dd></div>");
}

void portrait(sbuf& sb, std::string_view name, const json::Value& model) {
  sb_puts(sb, "<div class='person-portrait'>");
  const auto profile = jget_str(model, "profile");
  // The initial is drawn both when the model has no profile and when html_picture returns false.
  if (!profile || !html_picture(sb, {.url = *profile, .size = "w342", .alt = name})) {
    sb_puts(sb, "<span class='person-initial' aria-hidden='true'>");
    sb_html(sb, name.empty() ? std::string_view("?") : name.substr(0, 1));
    sb_puts(sb, "</span>");
  }
  sb_puts(sb, "</div>");
}

void biography(sbuf& sb, std::string_view text) {
  if (text.empty()) return;
  const auto [lead, rest] = person_bio_split(text);
  sb_puts(sb, "<div class='person-bio'><p>");
  sb_html(sb, lead);
  if (rest.empty()) {
    sb_puts(sb, "</p></div>");
    return;
  }
  // An ellipsis on each side marks the cut, and the details element unfolds without any script.
  sb_puts(sb, "&hellip;</p><details><summary>Read more</summary><p>&hellip;");
  sb_html(sb, rest);
  sb_puts(sb, "</p></details></div>");
}

void stills(sbuf& sb, std::string_view name, const json::Value& model) {
  const json::Value* list = jget_items(model, "stills");
  // Returning before the section opens avoids a heading with nothing under it.
  if (!list) return;
  html_section_open(sb, "quor-sec", "Stills");
  sb_puts(sb, "<div class='person-stills'>");
  for (const json::Value& s : list->GetArray()) {
    // An unusable entry is skipped on its own; the other stills are still drawn.
    if (!s.IsString() || s.GetStringLength() == 0) continue;
    html_picture(sb, {.url = json::as_view(s), .size = "w342", .alt = name, .loading = "lazy", .async = true});
  }
  sb_puts(sb, "</div>");
  html_section_close(sb);
}

}  // namespace

std::string person_api_path(std::string_view id, std::int64_t page) {
  return quor_page_path("/person", "id", id, page, false);
}

std::string person_href(std::string_view id, std::int64_t page) {
  return quor_link(quor_page_path("/person", "id", id, page, true));
}

// Both parts are views into `text`, which must outlive them. Up to 600 bytes (480 + 120) come back
// whole, so a fold hides more than 100 bytes.
std::pair<std::string_view, std::string_view> person_bio_split(std::string_view text) {
  if (text.size() <= PERSON_BIO_LEAD + 120) return {text, {}};  // not worth folding a few lines
  std::size_t cut = text.rfind(' ', PERSON_BIO_LEAD);
  // A last space before byte 240 would leave too short a lead, so the text is then cut near byte
  // 480 instead. If byte 480 lies inside a character, the cut moves back to that character's first
  // byte.
  if (cut == std::string_view::npos || cut < PERSON_BIO_LEAD / 2) {
    cut = PERSON_BIO_LEAD;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // not inside a character
  }
  // The space at the cut goes to neither part.
  std::string_view rest = text.substr(cut);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {text.substr(0, cut), rest};
}

void quor_person_page(sbuf& sb, const json::Value& model, std::string_view id) {
  const std::string name(jget_str(model, "name").value_or("Unknown person"));
  quor_page_begin(sb, name + " \xC2\xB7 DRAVE+", "");
  sb_puts(sb, "<div class='quor-wrap person'><header class='person-head'>");
  portrait(sb, name, model);
  sb_puts(sb, "<div class='person-main'><h1 class='browse-title'>");
  sb_html(sb, name);
  sb_puts(sb, "</h1>");
  if (const auto known = jget_str(model, "knownForDepartment")) {
    sb_puts(sb, "<p class='browse-sub'>Known for ");
    sb_html(sb, *known);
    sb_puts(sb, "</p>");
  }
  sb_puts(sb, "<dl class='info-grid person-facts'>");
  fact(sb, "Born", jget_str(model, "birthday").value_or(""), jget_str(model, "placeOfBirth").value_or(""));
  // A null or missing date becomes an empty value, and fact() then writes no "Died" row.
  fact(sb, "Died", jget_str(model, "deathday").value_or(""), "");
  sb_puts(sb, "</dl>");
  biography(sb, jget_str(model, "biography").value_or(""));
  if (const auto homepage = jget_str(model, "homepage")) {
    sb_puts(sb, "<p class='person-link'><a href='");
    sb_html(sb, *homepage);
    sb_puts(sb, "' rel='noopener noreferrer' target='_blank'>Official site</a></p>");
  }
  sb_puts(sb, "</div></header>");
  stills(sb, name, model);

  // This counts the whole filmography, not the cards of this page; without it the heading shows no
  // number.
  const std::int64_t total = model_int(model, "filmographyTotal", 0);
  sb_puts(sb, "<section class='quor-sec'><h2 class='quor-sec-title'>Filmography");
  if (total > 0)
    sb_printf(sb, " <span class='shelf-sub'>%lld %s</span>", static_cast<long long>(total),
              total == 1 ? "title" : "titles");
  sb_puts(sb, "</h2>");
  quor_degraded_notice(sb, model);
  const json::Value* cards = jget_items(model, "cards");
  if (cards)
    quor_poster_grid(sb, cards);
  else
    sb_puts(sb, "<p class='search-hint'>No titles to show for this page.</p>");
  // The lambda holds this copy by reference, so it must live until quor_pager returns.
  const std::string asked(id);
  quor_pager(sb, model_int(model, "page", 1), model_int(model, "pages", 1),
             [&](std::int64_t p) { return person_href(asked, p); });
  sb_puts(sb, "</section></div>\n");
  quor_page_end(sb);
}

}  // namespace quor::web
