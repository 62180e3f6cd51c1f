// The full-window player page of /watch: the <video> element for the watch document's
// stream (hls.js for HLS, the plain element for direct play), the title and episode, a link
// back to the title page, the controls, the key overview and what to watch next: for a
// series the next episode, for a movie its collection and similar titles. The player script
// reads its settings from the data attributes of #player. Without the script a direct file
// plays in the element's own controls, and a stream says that it needs the script and links
// the file itself when its address is known.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

struct WatchNext {
  int season = 0;
  int episode = 0;
  std::string title;
};

// A title offered after a movie.
struct WatchPick {
  std::string id;
  std::string title;
  std::string poster;
};

// An audio or subtitle stream of the file itself (index among the file's streams of its
// kind), named for a menu.
struct WatchTrack {
  int index = 0;
  std::string label;     // "English", the stream's own title, or "Subtitles 2"
  std::string language;  // two letters when known, else the tag; empty for none
  bool text = true;      // a subtitle stream that can be served as WebVTT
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
  std::string file_url;  // beside a stream: the file's own address; empty when unknown
  double resume = 0;
  std::int64_t duration = 0;
  double credits = 0;  // seconds: where the file's chapters say the credits start; 0 unknown
  std::int64_t size = 0;
  std::optional<WatchNext> next;
  std::vector<WatchPick> picks;          // after a movie: the next in its collection, then similar
  std::string hls_link;                  // the player library's address; empty when missing
  std::string poster;                    // for the lock screen; empty when unknown
  std::vector<std::string> versions;     // the file names a viewer can switch between
  int version = -1;                      // the one playing
  int profile = 0;                       // the visitor's profile: whose track languages the player keeps
  std::vector<WatchTrack> audio_tracks;  // the file's own streams, from its probe
  std::vector<WatchTrack> subtitle_tracks;
};

// The view of a watch document; `title_model` (the API's title model, may be null) names
// the episode and its successor, or a movie's picks.
WatchView watch_view(const quor::json::Value& watch, const quor::json::Value* title_model);

// The whole page document.
void quor_watch_page(sbuf& sb, const WatchView& view);

}  // namespace quor::web
