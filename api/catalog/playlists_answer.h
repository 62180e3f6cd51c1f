// The /playlists answer: the kinds with their playlists (names and counts), the chosen
// playlist (by name, else the kind's default) and one page of its cards in rating order,
// or a browse view of one home shelf (`row`). Failures come back as the error envelope
// with their HTTP status: an unknown kind 400, an unknown playlist or row 404 (with the
// names there are), an upstream failure 502. A sort or filter in the request answers the
// list refined (playlists_refine.h).
#pragma once

#include <optional>
#include <string>

#include "api/catalog/model_answer.h"
#include "common/browse_filters.h"

namespace quor::api {

inline constexpr int BROWSE_PAGE_SIZE_DEFAULT = 60;
// How long a caller may keep a browse answer before asking again with its tag.
inline constexpr long long PL_CLIENT_MAX_AGE = 30;

struct BrowseRequest {
  std::string kind = "movies";
  std::optional<std::string> list;  // none or "": the default playlist
  std::string row;                  // a home shelf id instead of a playlist
  int page = 1;
  quor::BrowseFilters filters;  // none set: the list's own order, every title
};

using BrowseAnswer = ModelAnswer;

BrowseAnswer pl_answer(const BrowseRequest& request);

// What the answer depends on besides the upstream data: the request, profile and page size.
std::string pl_answer_key(const BrowseRequest& request);

// QUOR_BROWSE_PAGE_SIZE; 0 or less gives 60.
int pl_page_size();

}  // namespace quor::api
