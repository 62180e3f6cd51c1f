// The /home answer: the stored model text with the visitor's continue-watching shelf
// appended as member "continue" and, when given, their watchlist as "watchlist" after it. The model is passed through
// as text, so an in-date model costs one file read and a validation, not a parse and a rewrite.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

// The answer in pieces that follow each other: `model` cut before its closing brace with
// ,"continue":<shelf> in between, `shelf` being the continue-watching shelf as JSON text
// (the route takes it from the user features). A model whose root is not an object, or no
// shelf, gives one piece. The pieces point into `model` and `shelf_text`. A non-empty
// `watchlist` (JSON text) follows the shelf as ,"watchlist":<watchlist>.
struct HomeAnswer {
  std::string shelf_text;
  std::vector<std::string_view> pieces;
};
HomeAnswer home_with_continue(std::string_view model, const std::optional<std::string>& shelf,
                              std::string_view watchlist = {});

// Marks the answer as coming from a model that is out of date (or kept because no new one
// could be built): "stale":true just before "continue". Nothing for a one-piece answer.
void home_mark_stale(HomeAnswer& answer);

// How long a caller may reuse a /home answer without asking again: short, so that a new
// continue-watching entry shows within seconds.
inline constexpr long long HOME_CLIENT_MAX_AGE = 5;

// The validator and freshness of one /home answer.
struct HomeValidator {
  std::string etag;       // strong: model content (its generation time left out) and size, cap, profile, shelf
  long long max_age = 0;  // seconds, for "Cache-Control: private, max-age=N"
};
// The tag of `answer` for the model text `model` built for `profile` and `cap`, reused for
// `fresh_for` more seconds at most.
HomeValidator home_validator(std::string_view model, int profile, int cap, const HomeAnswer& answer,
                             long long fresh_for);

// Writes the response head for 200 (with the validator) and the pieces on standard output
// without joining them (a large model is not copied once more), then ends the process with
// exit code 0.
[[noreturn]] void home_send_and_exit(const HomeAnswer& answer, const HomeValidator& validator);
// Answers 304 with the validator and no body; ends the process.
[[noreturn]] void home_send_not_modified_and_exit(const HomeValidator& validator);

}  // namespace quor::api
