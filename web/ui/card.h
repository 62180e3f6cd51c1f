// The card module: reads a card record of the API into a view, draws the self-contained
// "classic" card (dvc- classes only), holds the brand images and builds the card
// stylesheet with the rating marks filled in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// One card record as the cards draw it. Ratings are fractions in (0, 1], -1 when absent.
struct card_view {
  std::string id, title, poster, picture;
  int year = 0;
  int duration = 0;
  bool is_series = false;
  bool on_service = false;
  bool high_speed = false;
  std::vector<std::string> genres;  // at most 8
  double imdb = -1, rotten = -1, metacritic = -1;
};

// Options of the classic card. The program passes only href and show_ratings.
struct card_options {
  std::string href;
  bool force_yellow = false;
  bool force_green = false;
  bool force_both = false;
  bool show_ratings = true;
  bool large = false;
};

// Fills `view` from a card record (camel-case key first, then Pascal case; null counts
// as absent). False unless `card` is an object with a non-empty title or id.
bool card_info_load(card_view& view, const quor::json::Value& card);
// "2010 &middot; 148min &middot; Action, Sci-Fi"; appends nothing when there is nothing.
void card_info_bar(sbuf& sb, const card_view& view);
// The classic card; nothing when the record does not load. No options: no target,
// ratings shown, dots from availability.
void card_render(sbuf& sb, const quor::json::Value& card, const card_options* options);

// The card stylesheet with the rating marks filled in, built once per process.
const char* card_css();
std::size_t card_css_len();

// The brand images as "data:image/png;base64,..." addresses.
const std::string& card_brand_logo();     // 59x64
const std::string& card_brand_logo_lg();  // 88x96
const std::string& card_brand_favicon();  // 29x32
const std::string& card_brand_imdb();     // 48x48
const std::string& card_brand_rotten();   // 44x48

}  // namespace quor::web
