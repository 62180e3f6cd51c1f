// The /watch answer for a title with nothing to play: a page with the title's name, the
// reason and the ways back (the title page, Home), in the site's shell; and the start
// position a /watch link asks for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::web {

// The whole 404 answer; `title_model` (may be null) gives the name.
std::string quor_watch_unavailable_answer(std::string_view id, const quor::json::Value* title_model);

// The "t" parameter as a start in seconds: a finite number from 0 to one week; none for
// anything else (then the resume position holds).
std::optional<double> watch_start(const std::optional<std::string>& t);

}  // namespace quor::web
