// The sort links and the filter form of the browse page (plain links and a GET form, so
// both work without the script and every view has an address that can be shared), and the
// state shown when the filters leave no title.
#pragma once

#include <string>
#include <vector>

#include "common/json.h"
#include "common/sbuf.h"
#include "web/ui/browse_query.h"

namespace quor::web {

// The genres the form offers: the API's list of the whole list's genres when it sent one,
// else those of the page's cards; the chosen genre always; A to Z, each once.
std::vector<std::string> browse_genre_options(const quor::json::Value& model, const std::string& chosen);

// "Sort" links: Rating, Year and Title (and "Shelf order" first in a shelf view, where the
// list has an order of its own); the current one is marked.
void browse_sort_links(sbuf& sb, const BrowseQuery& q);

// The filter form: type (in a kind view; a shelf view has its tabs), genre, years and least
// rating, with what the view keeps as hidden fields, and "Clear filters" when one is set.
void browse_filter_form(sbuf& sb, const quor::json::Value& model, const BrowseQuery& q);

// The view without its filters (its sort kept), at page 1.
std::string browse_loosened_href(const BrowseQuery& q);

// "No titles match": how many titles the list has and a link that clears the filters.
void browse_no_match(sbuf& sb, const quor::json::Value& model, const BrowseQuery& q);

}  // namespace quor::web
