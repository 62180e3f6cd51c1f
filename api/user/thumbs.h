// Seek previews of a file: one small picture every few seconds of the file, made from its
// key frames by ffmpeg in the background after the file's first play, as one JPEG sprite
// sheet and a WebVTT map ("<start> --> <end>" then "sprite.jpg#xywh=x,y,w,h"), kept in the
// cache ("wthumbjpg", "wthumbvtt", QUOR_THUMBNAIL_TTL, a week). The player shows them over
// the seek bar once they are there. QUOR_THUMBNAILS=0 turns them off.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "api/user/watch.h"

namespace quor::api {

inline constexpr int UW_THUMB_WIDTH = 160;
inline constexpr int UW_THUMB_HEIGHT = 90;
inline constexpr int UW_THUMB_COLUMNS = 10;
// Seconds between two previews, raised for a long file so it has at most UW_THUMB_MAX.
inline constexpr int UW_THUMB_EVERY = 10;
inline constexpr int UW_THUMB_MAX = 400;
// How long the background maker may run.
inline constexpr int UW_THUMB_SECONDS_DEFAULT = 600;

// The seconds between previews of a file of `duration` seconds.
int uw_thumb_every(double duration);
// The WebVTT map of a sprite of a file of `duration` seconds.
std::string uw_thumb_map(double duration);

enum class UwThumbPart { map, sprite };
// The kept part of `file`'s previews; none until they are made.
std::optional<std::string> uw_thumbs_kept(const uw_file& file, UwThumbPart part);

// Starts making `file`'s previews from `link` behind the request (a file of `duration`
// seconds) unless they are kept, being made, turned off or failed lately.
void uw_thumbs_start(const uw_file& file, std::string_view link, double duration);

}  // namespace quor::api
