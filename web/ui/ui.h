// The components routes place inside the page shell: pill buttons, section titles, the
// featured hero carousel, shelves, the empty state, the error page and the blocks of a
// title page. Text from data is always escaped; fixed markup is appended as it is.
// Components read API models through parsed JSON; a missing or mistyped value is absent.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// Shelf kinds, also the card types of quor_card.
enum { QUOR_SHELF_POSTER = 0, QUOR_SHELF_LANDSCAPE = 1, QUOR_SHELF_PERSON = 2 };

// One entry of a chip or tab list; an empty href makes a non-link.
struct quor_label {
  std::string label;
  std::string href;
};

// The string value of `key` when it is a string that means something (exact key; null,
// blank and "N/A" are absent, quor_text_is_none).
std::optional<std::string_view> jget_str(const quor::json::Value& obj, std::string_view key);
// The value of `key` when it is a non-empty array.
const quor::json::Value* jget_items(const quor::json::Value& obj, std::string_view key);
// A title-link pattern ("/title?id=%s") with `id` in place of the first "%s", at most 511
// bytes, under the site prefix.
std::string quor_pattern_href(std::string_view pattern, std::string_view id);

// The icon of a button ("play", "plus", "check", "info"); nothing for other keys.
void quor_icon(sbuf& sb, std::string_view key);
void quor_button(sbuf& sb, std::string_view href, std::string_view text, std::string_view icon,
                 std::string_view variant);
void quor_section_title(sbuf& sb, std::string_view text);
// The featured carousel from the home model's "heroes" (at most 8 slides).
void quor_hero(sbuf& sb, const quor::json::Value* heroes, std::string_view pattern);
void quor_shelf_begin(sbuf& sb, std::string_view title, std::string_view subtitle, int kind,
                      std::string_view more_href);
void quor_shelf_end(sbuf& sb);
// `heading` none draws "Nothing here".
// `level`: the heading's level, 2 under a page that has its own h1.
void quor_empty(sbuf& sb, std::optional<std::string_view> heading, std::string_view text, std::string_view href,
                std::string_view label, int level = 1);
void quor_detail_hero_begin(sbuf& sb, std::string_view title, std::string_view backdrop, std::string_view poster,
                            std::string_view tagline, std::string_view logo);
void quor_detail_hero_end(sbuf& sb);
// Fractions in (0, 1]; negative for absent.
void quor_ratings_row(sbuf& sb, double imdb, double rotten, double metacritic);
void quor_chips(sbuf& sb, const std::vector<quor_label>* list, int current);
void quor_tabs_begin(sbuf& sb, const std::vector<quor_label>* list, int current);
void quor_tabs_end(sbuf& sb);
void quor_info_grid(sbuf& sb, const quor::json::Value* rows);
void quor_info_grid_obj(sbuf& sb, const quor::json::Value* facts);
// The visitor's state of one episode row: the fraction watched of an unfinished episode
// (a bar; -1 for none), the watched tick, the runtime in minutes (0: unknown) and markup of
// further actions drawn after Play.
struct EpisodeState {
  double fraction = -1;
  bool watched = false;
  int minutes = 0;
  std::string actions;
};
void quor_episode_row(sbuf& sb, const quor::json::Value& episode, std::string_view play_href,
                      const EpisodeState& state = {});

// The whole error page (or the JSON error when the query asks for JSON); ends the process.
[[noreturn]] void quor_error_page(int status, std::string_view message);
// The whole answer quor_error_page sends: head and body. A 5xx page also has a "Try
// again" button that asks for the same address again.
std::string quor_error_answer(int status, std::string_view message);
// What an error page says when a service failed, in a viewer's words: "DRAVE+ could not
// give <what> just now. This is usually brief: try again in a moment."
std::string quor_unavailable_text(std::string_view what);

}  // namespace quor::web
