// The page window over a list: from its length, the page size and the requested page, the
// number of pages, the page actually shown (clamped into 1..pages) and the slice of the
// list it covers. Used by browse, search and the filmography of a person; computed in 64
// bits so no request (page numbers up to 1000000000) can overflow it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

struct PageWindow {
  std::int64_t size = 0;   // entries per page
  std::int64_t pages = 1;  // at least 1, also for an empty list
  std::int64_t page = 1;   // the requested page clamped into 1..pages
  std::int64_t start = 0;  // first entry of the page, zero-based
  std::int64_t end = 0;    // one past the last entry of the page

  // One-based positions of the first and last entry shown; 0 for an empty list.
  std::int64_t from() const { return end > start ? start + 1 : 0; }
  std::int64_t to() const { return end > start ? end : 0; }
};

// `size` below 1 is taken as 1.
PageWindow page_window(std::int64_t total, std::int64_t size, std::int64_t requested);

// The entries of the window joined with ",".
std::string join_window(const std::vector<std::string>& ids, const PageWindow& w);

// A page number from a query value: empty or without a leading number 1; 0 or less 1;
// out of range or above 1000000000 gives 1000000000; trailing text is ignored.
int page_number(std::string_view text);

}  // namespace quor::api
