// The full-window player page of /watch: the <video> element for the watch document's
// stream (hls.js for HLS, the plain element for direct play), the title and episode, a link
// back to the title page, the controls, the key overview and, for a series, the next
// episode. The player script reads its settings from the data attributes of #player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

struct WatchNext {
  int season = 0;
  int episode = 0;
  std::string title;
};

struct WatchView {
  std::string id;
  std::string title;
  std::string year;
  bool is_tv = false;
  int season = -1;
  int episode = -1;
  std::string episode_title;
  std::string mode;  // "direct" or "transcode"
  std::string stream_url;
  double resume = 0;
  std::int64_t duration = 0;
  std::int64_t size = 0;
  std::optional<WatchNext> next;
  std::string hls_link;  // the player library's address; empty when missing
};

// The view of a watch document; `title_model` (the API's title model, may be null) names
// the episode and its successor.
WatchView watch_view(const quor::json::Value& watch, const quor::json::Value* title_model);

// The whole page document.
void quor_watch_page(sbuf& sb, const WatchView& view);

}  // namespace quor::web
