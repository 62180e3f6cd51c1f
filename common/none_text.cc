/*
 * Trims ASCII blanks from both ends and compares what is left with "n/a" and "null", ignoring
 * ASCII case.
 */
#include "common/none_text.h"

namespace {

// `lower` must already be in lower case: `text` alone is folded, so a capital in `lower` could
// never match.
bool same_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

bool quor_text_is_none(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return true;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  return same_letters(text, "n/a") || same_letters(text, "null");
}
