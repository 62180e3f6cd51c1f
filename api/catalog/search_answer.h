// The /search answer: the cleaned query, the page window over the ids found and the cards
// of that page, then the other sections (search_sections.h): "people", "genres", "year"
// (the year the query names, else null) with "yearTotal" and "yearCards", and, filled only
// when nothing at all matched, "suggestions" and the "correction" they spell. An empty
// query answers an empty result; "query too long" is 400; an upstream failure 502 (both as
// the error envelope).
#pragma once

#include <optional>
#include <string_view>

#include "api/catalog/model_answer.h"

namespace quor::api {

// How long a caller may keep a search answer before asking again with its tag.
inline constexpr long long SS_CLIENT_MAX_AGE = 30;

using SearchAnswer = ModelAnswer;

SearchAnswer ss_answer(std::string_view query, int page);

struct SearchResult;
// The error answer of a search that failed ("query too long" 400, else 502), or none.
std::optional<SearchAnswer> ss_failed_answer(const SearchResult& result);

// What the answer depends on besides the upstream data: the request's profile (its genres,
// year titles, suggestions and availability marks come from that profile's home page),
// the page size, the page and the cleaned query.
std::string ss_answer_key(std::string_view cleaned, int page);

}  // namespace quor::api
