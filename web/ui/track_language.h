// The words a viewer reads for a media track's language tag: "eng" or "en" is "English",
// with the two-letter code the player matches the profile's choice and the stream's
// renditions by.
#pragma once

#include <string>
#include <string_view>

namespace quor::web {

struct TrackLanguage {
  std::string code;  // two letters when known ("en"), else the tag as given; empty for none
  std::string name;  // "English"; empty when the tag is unknown
};

// The language of `tag` (ISO 639-1 or 639-2, either case; "und" and "" are none).
TrackLanguage track_language(std::string_view tag);

// What a track is called in a menu: its own title, else its language's name, else
// "<kind> <number>" (number counts from 1).
std::string track_label(std::string_view title, std::string_view tag, std::string_view kind, int index);

}  // namespace quor::web
