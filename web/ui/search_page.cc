/*
 * Draws the search page from the query and the parsed answer. The answer is first reduced to a
 * SearchSections, whose two tests choose between the empty state, with its spelling help, and the
 * sections in a fixed order. The section functions return without output when their part is null,
 * so the caller can run them in a row. The pager and the correction link both use search_href,
 * which shares its path builder with search_api_path.
 */
#include "web/ui/search_page.h"

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/cards.h"
#include "web/ui/grid.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace json = quor::json;

namespace {

// The query goes back into the field through sb_html because it lands inside a quoted attribute.
// The caller passes the text the page shows, so the field and the heading agree.
void search_form(sbuf& sb, std::string_view query) {
  sb_puts(sb, "<form class='search-form' role='search' method='get' action='");
  sb_html(sb, quor_link("/search"));
  sb_puts(
      sb,
      "'><label class='search-label' for='quorSearchPage'>Search titles</label><div class='search-box'>"
      "<svg class='ico' viewBox='0 0 24 24' aria-hidden='true'><circle cx='11' cy='11' r='6.5'/>"
      "<path d='M16 16l4.5 4.5'/></svg><input type='search' id='quorSearchPage' name='q' "
      "placeholder='Titles, people, genres, years' autocomplete='off' enterkeyhint='search' maxlength='200' value='");
  sb_html(sb, query);
  // The quote that ends the value has to come before the optional attribute, or autofocus would
  // become part of the field's text.
  sb_puts(sb, "'");
  if (query.empty()) sb_puts(sb, " autofocus");
  sb_puts(sb, "><button class='quor-btn small' type='submit'>Search</button></div></form>");
}

// What a search answer holds besides its titles; a section is null when it is empty.
struct SearchSections {
  std::int64_t total = 0;
  const json::Value* cards = nullptr;
  const json::Value* people = nullptr;
  const json::Value* genres = nullptr;
  const json::Value* year_cards = nullptr;
  std::int64_t year = 0;
  bool first_page = true;
  bool degraded = false;  // some cards could not be fetched

  // Titles can count as found without a card to draw: with a total of 10, no cards and a degraded
  // answer this is true, so the page shows the count and the notice instead of "Nothing found".
  bool titles() const { return total > 0 && (cards || degraded); }
  bool nothing() const { return !titles() && !people && !genres && !year_cards; }
};

// The result keeps pointers obtained from the model and copies no cards, so use it while the model
// is alive.
SearchSections search_sections(const json::Value& model) {
  SearchSections s;
  s.total = model_int(model, "total", 0);
  s.cards = jget_items(model, "cards");
  s.people = jget_items(model, "people");
  s.genres = jget_items(model, "genres");
  s.year = model_int(model, "year", 0);
  // The year's cards are taken up only with a positive year, so year_section has a real number for
  // its heading whenever year_cards is set.
  if (s.year > 0) s.year_cards = jget_items(model, "yearCards");
  // An answer without a page number counts as the first page.
  s.first_page = model_int(model, "page", 1) <= 1;
  s.degraded = model_degraded(model);
  return s;
}

// Leaves the section element open: the caller writes the body and the closing tag. The id is
// written twice, to tie the section's label to its heading, so it must be unique on the page.
void section_head(sbuf& sb, std::string_view id, std::string_view title) {
  sb_puts(sb, "<section class='search-section' aria-labelledby='");
  sb_html(sb, id);
  sb_puts(sb, "'><h2 class='search-h' id='");
  sb_html(sb, id);
  sb_puts(sb, "'>");
  sb_html(sb, title);
  sb_puts(sb, "</h2>");
}

void titles_section(sbuf& sb, const json::Value& model, const SearchSections& found, std::string_view shown) {
  if (!found.titles()) return;
  section_head(sb, "searchTitles", "Titles");
  sb_puts(sb, "<p class='browse-sub' role='status'>");
  // The count is the whole total, not the number of cards on this page. The escaped bytes are the
  // UTF-8 curly quotes around the query, closed after the text.
  sb_printf(sb, "%lld %s for \xE2\x80\x9C", static_cast<long long>(found.total), found.total == 1 ? "title" : "titles");
  sb_html(sb, shown);
  sb_puts(sb, "\xE2\x80\x9D</p>");
  quor_degraded_notice(sb, model);
  // The cards may be null here, when the answer is degraded and brought none.
  quor_poster_grid(sb, found.cards);
  // The pager's callback holds q by reference, so the string is a local that outlives the
  // quor_pager call.
  const std::string q(shown);
  quor_pager(sb, model_int(model, "page", 1), model_int(model, "pages", 1),
             [&](std::int64_t p) { return search_href(q, p); });
  sb_puts(sb, "</section>");
}

// Person cards lead to the person page by IMDb id, else by the catalogue's number.
void people_section(sbuf& sb, const json::Value* people) {
  if (!people) return;
  section_head(sb, "searchPeople", "People");
  sb_puts(sb, "<div class='search-people'>");
  for (const json::Value& person : people->GetArray()) {
    // A person with no IMDb id but the number 42 gets "/person?id=42"; one with neither has no
    // page to lead to and is left out.
    std::string who(jget_str(person, "imdb").value_or(""));
    if (who.empty() && model_int(person, "id", 0) > 0) who = std::to_string(model_int(person, "id", 0));
    if (who.empty()) continue;
    card_extras extras;
    extras.sub = std::string(jget_str(person, "knownForDepartment").value_or(""));
    quor_card_person(sb, person, quor_link("/person?id=" + percent_encode(who)), &extras);
  }
  sb_puts(sb, "</div></section>");
}

// Genre chips lead to the browse view of the genre's shelf.
void genres_section(sbuf& sb, const json::Value* genres) {
  if (!genres) return;
  std::vector<quor_label> chips;
  for (const json::Value& genre : genres->GetArray()) {
    const std::string_view name = jget_str(genre, "name").value_or("");
    const std::string_view id = jget_str(genre, "id").value_or("");
    // A chip needs both a label and a target, so a genre with an empty name or id is dropped.
    if (!name.empty() && !id.empty())
      chips.push_back({std::string(name), quor_link("/browse?row=" + percent_encode(id))});
  }
  // The test comes after the filtering, so a list of unusable genres does not leave a heading over
  // an empty row.
  if (chips.empty()) return;
  section_head(sb, "searchGenres", "Genres");
  quor_chips(sb, &chips, -1);
  sb_puts(sb, "</section>");
}

void year_section(sbuf& sb, const json::Value& model, const SearchSections& found) {
  if (!found.year_cards) return;
  const std::string year = std::to_string(found.year);
  section_head(sb, "searchYear", "Titles from " + year);
  const std::int64_t total = model_int(model, "yearTotal", 0);
  const auto shown = static_cast<std::int64_t>(found.year_cards->Size());
  sb_puts(sb, "<p class='search-sub'>");
  // With one card and a yearTotal of 75 the line reads "The first 1 of 75 titles from 1966". When
  // the cards cover the total, the plain count is written.
  if (total > shown)
    sb_printf(sb, "The first %lld of %lld titles from %s", static_cast<long long>(shown), static_cast<long long>(total),
              year.c_str());
  else
    sb_printf(sb, "%lld %s from %s", static_cast<long long>(total), total == 1 ? "title" : "titles", year.c_str());
  sb_puts(sb, "</p>");
  quor_poster_grid(sb, found.year_cards);
  sb_puts(sb, "</section>");
}

// For a query that found nothing: a search for the query as the closest title spells it,
// and links to the closest titles.
void did_you_mean(sbuf& sb, const json::Value& model) {
  const std::string_view correction = jget_str(model, "correction").value_or("");
  const json::Value* suggestions = jget_items(model, "suggestions");
  if (correction.empty() && !suggestions) return;
  sb_puts(sb, "<p class='did-you-mean'>Did you mean ");
  if (!correction.empty()) {
    sb_puts(sb, "<a class='did-you-mean-query' href='");
    sb_html(sb, search_href(correction, 1));
    sb_puts(sb, "'>");
    sb_html(sb, correction);
    sb_puts(sb, "</a>?");
  }
  std::size_t n = 0;
  // An empty array stands in for missing suggestions, so the loop below simply runs zero times.
  static const json::Value none(rapidjson::kArrayType);
  for (const json::Value& s : (suggestions ? *suggestions : none).GetArray()) {
    const std::string_view id = jget_str(s, "imDbId").value_or("");
    const std::string_view title = jget_str(s, "title").value_or("");
    if (id.empty() || title.empty()) continue;
    // n counts the links written, not the entries visited, so a skipped suggestion leaves no stray
    // comma. The first link gets the "Close titles" lead only when a correction stands before it.
    if (n++)
      sb_puts(sb, ", ");
    else
      sb_puts(sb, correction.empty() ? "" : " Close titles: ");
    sb_puts(sb, "<a href='");
    sb_html(sb, quor_link("/title?id=" + percent_encode(id)));
    sb_puts(sb, "'>");
    sb_html(sb, title);
    sb_puts(sb, "</a>");
    if (const std::int64_t year = model_int(s, "year", 0); year > 0)
      sb_printf(sb, " (%lld)", static_cast<long long>(year));
  }
  // A correction already carries its own question mark, so the closing one belongs to a list
  // without a correction.
  if (n && correction.empty()) sb_puts(sb, "?");
  sb_puts(sb, "</p>");
}

}  // namespace

std::string search_api_path(std::string_view query, std::int64_t page) {
  return quor_page_path("/search", "q", query, page, false);
}

std::string search_href(std::string_view query, std::int64_t page) {
  return quor_link(quor_page_path("/search", "q", query, page, true));
}

void quor_search_page(sbuf& sb, const json::Value* model, std::string_view query) {
  // The query as the answer repeats it wins over the argument, which is used when there is no
  // model or the model has no such string.
  const std::string_view shown = model ? jget_str(*model, "query").value_or(query) : query;
  quor_page_begin(
      sb, shown.empty() ? "Search \xC2\xB7 DRAVE+" : std::string(shown) + " \xC2\xB7 Search \xC2\xB7 DRAVE+", "search");
  sb_puts(sb, "<div class='quor-wrap search'><h1 class='browse-title'>Search</h1>");
  search_form(sb, shown);
  // An empty query gets the hint even when a model is present.
  if (!model || shown.empty()) {
    sb_puts(sb,
            "<p class='search-hint'>Type a title, a person, a genre or a year and press Enter. Press <kbd>/</kbd> "
            "on any page to search.</p>");
  } else {
    const SearchSections found = search_sections(*model);
    if (found.nothing()) {
      // An answer can be degraded and still have a total of 0, so the notice is offered here as
      // well as in titles_section.
      quor_degraded_notice(sb, *model);
      quor_empty(sb, "Nothing found",
                 "Nothing matches \xE2\x80\x9C" + std::string(shown) +
                     "\xE2\x80\x9D. Check the spelling or try fewer words; the field above still holds your search.",
                 "", "");
      did_you_mean(sb, *model);
    } else {
      titles_section(sb, *model, found, shown);
      // People, genres and the year belong to the query rather than to a page of titles, so paging
      // on does not repeat them.
      if (found.first_page) {
        people_section(sb, found.people);
        genres_section(sb, found.genres);
        year_section(sb, *model, found);
      }
    }
  }
  sb_puts(sb, "</div>\n");
  quor_page_end(sb);
}

}  // namespace quor::web
