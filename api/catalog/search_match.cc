/*
 * Compares text in memory, without files or requests. Genre matching and title matching split
 * their input with ss_words, so both ignore ASCII case and punctuation. For suggestions,
 * ss_closest derives a limit from the query length and measures each title through ss_closeness,
 * ss_close_text and ss_edit_distance. ss_correction then repeats the comparison for the best title
 * alone, to get the wording that matched.
 */
#include "api/catalog/search_match.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace quor::api {

namespace {

// The parameter has to be unsigned: as a signed char, bytes from 0x80 up would be negative and
// fail the last test, splitting accented words.
bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}

// Callers keep from + count within words.size(); there is no check here.
std::string joined(const std::vector<std::string>& words, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count; ++i) {
    if (!out.empty()) out += ' ';
    out += words[i];
  }
  return out;
}

// Wide enough for any suggestion's limit.
constexpr std::size_t SS_CORRECTION_CAP = 3;

}  // namespace

// The length test comes first, so the number built below cannot exceed 9999. Surrounding spaces
// are not skipped: " 1966" has five bytes and names no year.
std::optional<int> ss_year(std::string_view query) {
  if (query.size() != 4) return std::nullopt;
  int year = 0;
  for (const char c : query) {
    if (c < '0' || c > '9') return std::nullopt;
    year = year * 10 + (c - '0');
  }
  if (year < SS_YEAR_MIN || year > SS_YEAR_MAX) return std::nullopt;
  return year;
}

std::vector<std::string> ss_words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (const char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (!word_byte(c)) {
      if (!word.empty()) out.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
      continue;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    word += static_cast<char>(c);
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

bool ss_genre_match(std::string_view query, std::string_view genre) {
  const std::vector<std::string> asked = ss_words(query);
  // all_of is true for an empty range, so without this test a query of punctuation alone would
  // match every genre. Two query words may match the same name word: "sc sci" matches "Sci-Fi".
  if (asked.empty()) return false;
  const std::vector<std::string> name = ss_words(genre);
  return std::all_of(asked.begin(), asked.end(), [&](const std::string& q) {
    return std::any_of(name.begin(), name.end(), [&](const std::string& w) { return w.starts_with(q); });
  });
}

// Keeps a single row of the distance table. For "ab" and "ba" the row goes from 0 1 2 to 1 1 1 and
// then 2 1 2, and its last cell, 2, is the distance.
std::size_t ss_edit_distance(std::string_view a, std::string_view b, std::size_t cap) {
  const std::size_t gap = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  // Each edit changes the length by at most one, so the difference in length is already a lower
  // bound.
  if (gap > cap) return cap + 1;
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    std::size_t least = row[0];
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // row[j] still holds the previous row's value; it is saved before being overwritten because
      // the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
      least = std::min(least, row[j]);
    }
    // The least value of a row never falls from one row to the next, so the final cell would be
    // above the cap as well.
    if (least > cap) return cap + 1;
  }
  return std::min(row[b.size()], cap + 1);
}

std::optional<std::size_t> ss_suggest_limit(std::size_t length) {
  if (length < 4) return std::nullopt;
  if (length <= 4) return 1;
  if (length <= 8) return 2;
  return 3;
}

// With cap 3, "embasy" against "An Embassy in Ashcombe" gives 4 for the whole name and 4 for "an",
// then 1 for "embassy", which becomes the best text.
SsClose ss_close_text(std::string_view query, std::string_view name, std::size_t cap) {
  const std::vector<std::string> asked = ss_words(query);
  const std::vector<std::string> words = ss_words(name);
  if (asked.empty() || words.empty()) return {cap + 1, ""};
  const std::string q = joined(asked, 0, asked.size());
  SsClose best{cap + 1, ""};
  const auto consider = [&](std::string text) {
    const std::size_t d = ss_edit_distance(q, text, cap);
    // Strictly less, so the whole name, tried first, wins ties, then the leftmost run. A text
    // beyond the cap scores cap + 1, never beats the starting value, and leaves the text empty.
    if (d < best.distance) best = {d, std::move(text)};
  };
  consider(joined(words, 0, words.size()));
  // Written as a sum because the sizes are unsigned: words.size() - asked.size() would wrap round
  // when the query has more words than the name.
  for (std::size_t i = 0; i + asked.size() <= words.size() && best.distance > 0; ++i)
    consider(joined(words, i, asked.size()));
  return best;
}

std::size_t ss_closeness(std::string_view query, std::string_view name, std::size_t cap) {
  return ss_close_text(query, name, cap).distance;
}

// Looks only at the first entry, so `closest` must be in the order ss_closest returns.
std::string ss_correction(std::string_view query, const std::vector<SsCandidate>& closest) {
  if (closest.empty()) return {};
  const std::vector<std::string> asked = ss_words(query);
  SsClose best = ss_close_text(query, closest.front().title, SS_CORRECTION_CAP);
  if (best.distance > SS_CORRECTION_CAP || asked.empty() || best.text == joined(asked, 0, asked.size())) return {};
  return best.text;
}

std::vector<SsCandidate> ss_closest(std::string_view query, const std::vector<SsCandidate>& candidates,
                                    std::size_t max) {
  std::size_t length = 0;
  for (const std::string& w : ss_words(query)) length += w.size();
  const auto limit = ss_suggest_limit(length);
  if (!limit || max == 0) return {};
  struct Hit {
    std::size_t distance, index;
  };
  std::vector<Hit> hits;
  // These views point into `candidates`, which stays unchanged during the call.
  std::unordered_set<std::string_view> ids;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].id.empty() || candidates[i].title.empty()) continue;
    const std::size_t d = ss_closeness(query, candidates[i].title, *limit);
    // The distance is tested before the id is recorded, so a title that is too far off does not
    // block a closer title listed later under the same id.
    if (d <= *limit && ids.insert(candidates[i].id).second) hits.push_back({d, i});
  }
  std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return candidates[a.index].title.size() < candidates[b.index].title.size();
  });
  std::vector<SsCandidate> out;
  for (std::size_t i = 0; i < hits.size() && i < max; ++i) out.push_back(candidates[hits[i].index]);
  return out;
}

}  // namespace quor::api
