// Word search over the catalogue: the title search of the catalogue service and the people
// search service. Text is cut into words (letters and digits; case does not matter, also
// for the accented Latin letters), and every word of the query must begin a word of the
// name. Exact names rank first, then whole-word matches, then the more popular.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "demo/catalogue.h"

namespace demo {

std::vector<std::string> search_words(std::string_view text);

// Indices of the matching titles, best first; empty when nothing matches.
std::vector<int> search_titles(const Catalogue& c, std::string_view query);
// The best matching person, if any.
std::optional<int> search_person(const Catalogue& c, std::string_view query);

}  // namespace demo
