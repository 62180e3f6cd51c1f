/*
 * Turns the API's search answer into list options in two passes over one model. People are read
 * first and held back, because their number decides how many titles fit; titles are then written
 * straight to the buffer, and the held people follow. Entries that lack an address or a name are
 * skipped in both passes and use up no place.
 */
#include "web/ui/suggest_list.h"

#include <algorithm>
#include <vector>

#include "common/text_codec.h"
#include "web/core/links.h"
#include "web/ui/grid.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace json = quor::json;

namespace {

// Model text goes through sb_html and fixed markup through sb_puts. An empty `meta` also drops the
// middle dot, so a film without a year reads "Movie", not "Movie" and a loose separator.
void option(sbuf& sb, std::string_view kind, std::string_view href, std::string_view name, std::string_view meta) {
  sb_puts(sb, "<li class='sg-item' role='option' aria-selected='false' data-href='");
  sb_html(sb, href);
  sb_puts(sb, "'><span class='sg-name'>");
  sb_html(sb, name);
  sb_puts(sb, "</span><span class='sg-meta'>");
  sb_html(sb, kind);
  if (!meta.empty()) {
    sb_puts(sb, " \xC2\xB7 ");
    sb_html(sb, meta);
  }
  sb_puts(sb, "</span></li>");
}

// A null or non-array list gives an empty vector, so callers loop without checks. The pointers
// refer into the model and must not outlive it.
std::vector<const json::Value*> objects(const json::Value* list) {
  std::vector<const json::Value*> out;
  if (list && list->IsArray())
    for (const json::Value& v : list->GetArray())
      if (v.IsObject()) out.push_back(&v);
  return out;
}

}  // namespace

std::string suggest_api_path(std::string_view query) {
  return "/search?q=" + percent_encode(query) + "&limit=" + std::to_string(SUGGEST_MAX);
}

void quor_suggest_list(sbuf& sb, const json::Value* model) {
  if (!model || !model->IsObject()) return;
  struct Person {
    std::string who, name, known;
  };
  std::vector<Person> people;
  for (const json::Value* p : objects(json::get(*model, "people"))) {
    std::string who(jget_str(*p, "imdb").value_or(""));
    // Without an "imdb" id a positive numeric id serves instead: 7 becomes "7". Zero or less
    // counts as no id.
    if (who.empty() && model_int(*p, "id", 0) > 0) who = std::to_string(model_int(*p, "id", 0));
    const std::string_view name = jget_str(*p, "name").value_or("");
    if (who.empty() || name.empty()) continue;
    people.push_back({who, std::string(name), std::string(jget_str(*p, "knownForDepartment").value_or(""))});
    if (people.size() == SUGGEST_PEOPLE_MAX) break;
  }
  // Titles first; the people keep their places at the end.
  const int title_room = SUGGEST_MAX - static_cast<int>(people.size());
  // Two people leave 8 - 2 = 6 title places, none leave all 8. Places that titles do not fill stay
  // empty.
  int titles = 0;
  for (const json::Value* t : objects(json::get(*model, "titles"))) {
    if (titles == title_room) break;
    const std::string_view id = jget_str(*t, "imDbId").value_or("");
    const std::string_view name = jget_str(*t, "title").value_or("");
    if (id.empty() || name.empty()) continue;
    const std::int64_t year = model_int(*t, "year", 0);
    option(sb, model_int(*t, "tv", 0) == 1 ? "Series" : "Movie", quor_link("/title?id=" + percent_encode(id)), name,
           year > 0 ? std::to_string(year) : "");
    ++titles;
  }
  for (const Person& p : people)
    option(sb, "Person", quor_link("/person?id=" + percent_encode(p.who)), p.name, p.known);
}

}  // namespace quor::web
