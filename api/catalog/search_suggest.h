// The lean search answer for suggestions while a visitor types (/search?q=&limit=N): the
// first N titles the search finds and the person it names, each with just what a list of
// suggestions shows, and nothing of the full answer's other sections, so that a keystroke
// costs a cache read or one upstream search and one basics fetch of N titles.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/catalog/model_answer.h"

namespace quor::api {

inline constexpr int SS_SUGGEST_LIMIT_MAX = 8;

// The limit of a "limit" value: none when the text does not begin with a number (the full
// answer is meant), else the number clamped into 1..SS_SUGGEST_LIMIT_MAX.
std::optional<int> ss_suggest_limit(std::string_view text);

// {"ok":true,"query","total","titles":[{"imDbId","title","year","tv","poster"}],
//  "people":[{"name","imdb","id","knownForDepartment"}]}; errors as the full answer has them.
ModelAnswer ss_suggest_answer(std::string_view query, int limit);

// What the lean answer depends on: the request's profile, the limit and the cleaned query.
std::string ss_suggest_key(std::string_view cleaned, int limit);

}  // namespace quor::api
