// The files the catalogue has indexed for a playable title (Finder/GetFiles): a 1080p and a
// 720p file, and a 2160p file on the high-speed server, each either a direct address on the
// demo server or a marker entry that the link service exchanges for a real link.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo/catalogue.h"
#include "demo/links.h"

namespace demo {

// The running time of every file of a title, in seconds (what GetFiles reports as
// "durationSeconds"): that of the sample media every file plays.
std::int64_t file_seconds(const Title& t);
// The size in bytes of the title's 1080p file.
std::int64_t file_size_1080p(const Title& t);

// The GetFiles reply for a title (season and episode -1 when not given; a series without
// them gets its first episode); none when nothing is indexed.
std::optional<std::string> finder_files(const Links& links, const Title& t, int season, int episode);

// The playable link the link service hands out for a marker path ("/Drive/...").
std::string drive_link(const Links& links, std::string_view marker_path);

}  // namespace demo
