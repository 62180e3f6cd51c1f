// The subtitles of a file that plays directly, as WebVTT: subtitle stream N of the file a
// watch request with the same id, season, episode and version plays, extracted by ffmpeg
// on the first request (one extraction of a track at a time) and kept ("wsubs",
// QUOR_SUBTITLE_TTL, one day). Picture subtitles cannot be turned into text: those play
// with the stream.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "api/user/stream.h"

namespace quor::api {

inline constexpr std::size_t UW_SUBTITLE_MAX = 4 << 20;

struct UwSubtitle {
  int status = 200;
  std::string code;     // the error answer's code when status is not 200
  std::string message;  // its message
  std::string vtt;      // the WebVTT text when status is 200
};

// Subtitle stream `track` (a whole number from 0) of the file `query` plays: 200 with the
// text; 400 for a bad id, episode or track; 404 for a title without a file or a file
// without that track ("no_track"), or a picture track ("not_text"); 502 when the service,
// the link or ffmpeg fails.
UwSubtitle uw_subtitle(const UwQuery& query, std::string_view track, std::string_view user);

}  // namespace quor::api
