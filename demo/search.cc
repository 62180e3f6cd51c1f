/*
 * Cuts text into folded words and ranks catalogue names by how they match a query. Query and names
 * both go through search_words, so match_rank can compare plain bytes. The title search keeps
 * every hit and sorts at the end, while the person search carries one best candidate along; both
 * put rank before popularity.
 */
#include "demo/search.h"

#include <algorithm>

namespace demo {

namespace {

bool word_byte(unsigned char u) {
  // Bytes from 0x80 up count as letters, which keeps multi-byte UTF-8 characters inside one word.
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u >= 0x80;
}

// How well the name's words cover the query's words: 3 the same words, 2 every query word
// is a whole word of the name, 1 every query word begins a word of the name, 0 no match.
int match_rank(const std::vector<std::string>& query, const std::vector<std::string>& name) {
  // Without this, a query of nothing but punctuation would skip the loop with whole still true and
  // match every name.
  if (query.empty()) return 0;
  bool whole = true;
  // Name words are not used up: "sil sil" matches "Silent Harbor" with 1. "harbor silent" gives 2,
  // since only rank 3 asks for the same order.
  for (const std::string& q : query) {
    bool found = false, exact = false;
    for (const std::string& w : name) {
      if (w.starts_with(q)) {
        found = true;
        exact = exact || w == q;
      }
    }
    if (!found) return 0;
    whole = whole && exact;
  }
  if (query == name) return 3;
  return whole ? 2 : 1;
}

}  // namespace

std::vector<std::string> search_words(std::string_view text) {
  std::vector<std::string> out;
  std::string word;
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto u = static_cast<unsigned char>(text[i]);
    if (!word_byte(u)) {
      if (!word.empty()) out.push_back(std::move(word));
      word.clear();
      continue;
    }
    if (u >= 'A' && u <= 'Z') u = static_cast<unsigned char>(u - 'A' + 'a');
    word += static_cast<char>(u);
    // Upper-case Latin-1 letters in UTF-8 (C3 80..C3 9E, not the multiplication sign) fold down.
    if (u == 0xC3 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      // É is C3 89 and becomes C3 A9, é.
      if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
      word += static_cast<char>(next);
      ++i;
    }
  }
  if (!word.empty()) out.push_back(std::move(word));
  return out;
}

std::vector<int> search_titles(const Catalogue& c, std::string_view query) {
  const auto words = search_words(query);
  std::vector<std::pair<int, int>> hits;  // rank, title
  for (const Title& t : c.titles) {
    int rank = match_rank(words, search_words(t.name));
    if (t.original_name != t.name) rank = std::max(rank, match_rank(words, search_words(t.original_name)));
    if (rank > 0) hits.emplace_back(rank, t.index);
  }
  // A title's index doubles as its position in c.titles. Full ties keep catalogue order.
  std::stable_sort(hits.begin(), hits.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first > b.first;
    return c.titles[static_cast<std::size_t>(a.second)].popularity >
           c.titles[static_cast<std::size_t>(b.second)].popularity;
  });
  std::vector<int> out;
  for (const auto& [rank, t] : hits) out.push_back(t);
  return out;
}

std::optional<int> search_person(const Catalogue& c, std::string_view query) {
  const auto words = search_words(query);
  std::optional<int> best;
  int best_rank = 0;
  for (const Person& p : c.people) {
    const int rank = match_rank(words, search_words(p.name));
    // best is dereferenced only when rank equals a positive best_rank, so it is already set by
    // then. Full ties keep the earlier person.
    if (rank > best_rank ||
        (rank > 0 && rank == best_rank && p.popularity > c.people[static_cast<std::size_t>(*best)].popularity)) {
      best = p.index;
      best_rank = rank;
    }
  }
  return best;
}

}  // namespace demo
