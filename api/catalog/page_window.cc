/*
 * Works out which slice of a list a page covers, joins the ids of that slice, and reads page
 * numbers from text without overflow.
 */
#include "api/catalog/page_window.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace quor::api {

namespace {
constexpr std::int64_t PAGE_MAX = 1000000000;
}

PageWindow page_window(std::int64_t total, std::int64_t size, std::int64_t requested) {
  PageWindow w;
  w.size = std::max<std::int64_t>(size, 1);
  total = std::max<std::int64_t>(total, 0);
  // Rounds up: 50 entries at 24 a page give (50 + 23) / 24 = 3 pages.
  w.pages = total > 0 ? (total + w.size - 1) / w.size : 1;
  w.page = std::clamp<std::int64_t>(requested, 1, w.pages);
  // Leaves start and end at 0, which makes from() and to() report 0.
  if (total == 0) return w;
  w.start = w.size * (w.page - 1);
  w.end = std::min(w.start + w.size, total);
  return w;
}

std::string join_window(const std::vector<std::string>& ids, const PageWindow& w) {
  std::string out;
  // Capped by the list itself, as the window may have been computed from another length.
  const std::int64_t end = std::min<std::int64_t>(w.end, static_cast<std::int64_t>(ids.size()));
  for (std::int64_t i = w.start; i < end; ++i) {
    if (!out.empty()) out += ',';
    out += ids[static_cast<std::size_t>(i)];
  }
  return out;
}

int page_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return 1;
  std::int64_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const int digit = text[i] - '0';
    // Tested before multiplying, so n * 10 + digit below stays within 64 bits.
    if (n > (INT64_MAX - digit) / 10) return static_cast<int>(PAGE_MAX);  // out of range, either sign
    n = n * 10 + digit;
  }
  if (negative || n == 0) return 1;
  return static_cast<int>(std::min(n, PAGE_MAX));
}

}  // namespace quor::api
