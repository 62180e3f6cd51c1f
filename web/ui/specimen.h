// The specimen: every component on one page, drawn from a home model, or a JSON
// description of the design system.
#pragma once

#include <string>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// Component names reported in the JSON description, in order.
inline constexpr const char* COMPONENTS[] = {"nav",
                                             "hero",
                                             "shelf-poster",
                                             "shelf-landscape",
                                             "shelf-person",
                                             "card-poster",
                                             "card-landscape",
                                             "card-person",
                                             "badge",
                                             "progress",
                                             "availability-dots",
                                             "button-white",
                                             "button-glass",
                                             "button-link",
                                             "button-small",
                                             "ratings-row",
                                             "chips",
                                             "tabs",
                                             "info-grid",
                                             "episode-row",
                                             "empty-state",
                                             "footer",
                                             "tabbar"};

// The JSON description and its trailing line feed.
std::string specimen_json();
// The page for a parsed model.
void specimen_page(sbuf& sb, const quor::json::Value& model);
// The page when no model could be had: `answered` false when the API did not answer.
void specimen_missing_page(sbuf& sb, bool answered, int status);

}  // namespace quor::web
