// The catalogue's records in the JSON shapes the upstream catalogue service answers with:
// basics objects, title records (with the OMDb record as JSON text in "extension1"),
// person records, the popular people list and the home page.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "demo/catalogue.h"
#include "demo/json_out.h"
#include "demo/links.h"

namespace demo {

// Member names of a basics object: lower camel case as GetMovieBasics answers, or the
// Pascal case the home page's "Basics" array uses.
enum class Casing { Camel, Pascal };

void write_basics(JsonOut& out, const Catalogue& c, const Links& links, const Title& t, Casing casing);
void write_title_record(JsonOut& out, const Catalogue& c, const Links& links, const Title& t);
// The OMDb record of a title as JSON text (the value of "extension1").
std::string omdb_record(const Catalogue& c, const Links& links, const Title& t);

void write_person_record(JsonOut& out, const Catalogue& c, const Links& links, const Person& p);
// People by popularity, most popular first: page `page` of `per_page` entries.
std::string popular_people(const Catalogue& c, const Links& links, std::size_t page, std::size_t per_page);

// The GetHomePage reply; for a kids' profile (`family_only`) every list, playlist, genre
// row, spotlight and basics entry keeps only family titles, and lists left empty go.
std::string home_page(const Catalogue& c, const Links& links, bool family_only = false);

// Comma-joined title ids of a list of title indices.
std::string id_list(const Catalogue& c, const std::vector<int>& titles);

}  // namespace demo
