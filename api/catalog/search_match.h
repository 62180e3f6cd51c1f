// Matching rules of the search answer's sections beside the titles: a query that names a
// year, genre names a query matches, and the titles closest to a query that found nothing
// ("did you mean"), by edit distance without regard to ASCII case, against the whole name
// and against each run of as many of its words as the query has.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

inline constexpr int SS_YEAR_MIN = 1870;
inline constexpr int SS_YEAR_MAX = 2100;
inline constexpr std::size_t SS_SUGGEST_MAX = 3;

// The year a query names: exactly four digits from 1870 to 2100; none otherwise.
std::optional<int> ss_year(std::string_view query);

// The words of a text, ASCII letters folded to lower case: runs of letters, digits and
// bytes from 0x80 up (so accented letters stay inside their word).
std::vector<std::string> ss_words(std::string_view text);

// Whether every word of the query begins a word of the genre name (case aside); an empty
// query matches nothing.
bool ss_genre_match(std::string_view query, std::string_view genre);

// Levenshtein distance of two byte strings; anything above `cap` is reported as cap + 1.
std::size_t ss_edit_distance(std::string_view a, std::string_view b, std::size_t cap);

// The largest distance a suggestion may have for a query of `length` bytes (without
// spaces): none below 4 bytes, 1 up to 4, 2 up to 8, else 3.
std::optional<std::size_t> ss_suggest_limit(std::size_t length);

// How far a title name is from the query: the least distance between the query's folded
// words joined by single spaces and the name's whole folded text or a run of consecutive
// words of the name as long as the query's. Above `cap` gives cap + 1.
std::size_t ss_closeness(std::string_view query, std::string_view name, std::size_t cap);

// The same, with the closest text of the name (folded words joined by single spaces): the
// query as it was probably meant. "" when nothing is within `cap`.
struct SsClose {
  std::size_t distance = 0;
  std::string text;
};
SsClose ss_close_text(std::string_view query, std::string_view name, std::size_t cap);

struct SsCandidate {
  std::string id;
  std::string title;
  int year = 0;
};

// At most `max` candidates within the query's limit, closest first (then the shorter
// title, then the order given); one per id.
std::vector<SsCandidate> ss_closest(std::string_view query, const std::vector<SsCandidate>& candidates,
                                    std::size_t max);

// The query as the closest of `closest` (ss_closest's answer) spells it; "" when there is
// none or it reads the same as the query.
std::string ss_correction(std::string_view query, const std::vector<SsCandidate>& closest);

}  // namespace quor::api
