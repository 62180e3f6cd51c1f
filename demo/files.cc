/*
 * Answers what files a title has and where they are reached. finder_files() derives names, sizes
 * and addresses from the title's own fields, so nothing is stored and the same title gives the
 * same answer. A file is reached either directly on this server or through a marker address on
 * another host, and drive_link() builds the server's address for a marker path.
 */
#include "demo/files.h"

#include <algorithm>
#include <cstdint>

#include "common/text_codec.h"
#include "common/text_ids.h"
#include "demo/json_out.h"
#include "demo/media.h"

namespace demo {

namespace {

constexpr double kMegabits1080p = 5.0;

// "The Silent Harbor: Part II" -> "The.Silent.Harbor.Part.II"
std::string dotted(std::string_view name) {
  // A run of other characters becomes one dot, with none at either end: "Mr. & Mrs. Fox" gives
  // "Mr.Mrs.Fox". Bytes outside ASCII count as separators, so a name without ASCII letters or
  // digits gives an empty string.
  std::string out;
  for (const char c : name) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (keep)
      out += c;
    else if (!out.empty() && out.back() != '.')
      out += '.';
  }
  while (!out.empty() && out.back() == '.') out.pop_back();
  return out;
}

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

struct File {
  std::string name;
  int width, height;
  std::string extension;
  double megabits;  // per second, for the size
  bool marker;
};

}  // namespace

// Every file plays the sample, so every file runs as long as the sample.
std::int64_t file_seconds(const Title&) { return kSampleSeconds; }

std::int64_t file_size_1080p(const Title& t) {
  // One megabit is 125,000 bytes, so 5 megabits per second make 625,000 bytes for each second.
  // finder_files() repeats this formula for its sizes; keep the two in step.
  return static_cast<std::int64_t>(kMegabits1080p * 125000.0 * static_cast<double>(file_seconds(t)));
}

// Gives nothing for a title that is not playable, or for a season or episode the series does not
// have.
std::optional<std::string> finder_files(const Links& links, const Title& t, int season, int episode) {
  if (!t.playable()) return std::nullopt;
  std::string stem = dotted(t.name);
  std::string folder = t.name + " (" + std::to_string(t.year) + ")";
  if (t.series) {
    // If either number is negative both are replaced, so season 2 without an episode means season
    // 1, episode 1.
    if (season < 0 || episode < 0) season = 1, episode = 1;
    // Seasons go by their number: a series with specials has season 0 first.
    const auto found =
        std::find_if(t.seasons.begin(), t.seasons.end(), [season](const Season& s) { return s.number == season; });
    if (found == t.seasons.end()) return std::nullopt;
    if (episode < 1 || episode > static_cast<int>(found->episodes.size())) return std::nullopt;
    stem += ".S" + two(season) + "E" + two(episode);
    folder += "/Season " + two(season);
  } else {
    stem += "." + std::to_string(t.year);
    // A movie reports 0 for both, whatever the caller passed.
    season = episode = 0;
  }
  // The 1080p file is a marker for titles with an even index and direct for the others. The 720p
  // file is direct for all, so each playable title has at least one direct file.
  std::vector<File> files = {
      {stem + ".1080p.WEB-DL.x264.AAC.mp4", 1920, 1080, "mp4", kMegabits1080p, t.index % 2 == 0},
      {stem + ".720p.WEBRip.x264.mp4", 1280, 720, "mp4", 2.5, false},
  };
  if (t.high_speed) files.push_back({stem + ".2160p.UHD.BluRay.HEVC.10bit.mkv", 3840, 2160, "mkv", 20.0, true});
  const std::int64_t seconds = file_seconds(t);

  JsonOut out;
  // Most titles answer {"files":[...]}; a few answer the bare array, which readers accept too.
  const bool bare = t.variant == 4;
  // The bare form also leaves out the title id. The closing end_obj() below tests the same flag
  // and must stay paired with this line.
  if (!bare) out.obj().s("id", t.id).key("files");
  out.arr();
  for (const File& f : files) {
    std::string uri;
    if (f.marker) {
      uri = "https://" + links.marker_host + "/Drive/Library/";
      std::size_t start = 0;
      const std::string path = folder + "/" + f.name;
      while (start <= path.size()) {  // each folder level encoded on its own
        const auto slash = path.find('/', start);
        uri += percent_encode(
            std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        // The last piece, the file name, has no slash after it and ends the loop; a series path
        // has three pieces, a movie path two.
        if (slash == std::string::npos) break;
        uri += '/';
        start = slash + 1;
      }
    } else {
      uri = links.base + "/media/direct/" + t.id + "/" + percent_encode(f.name);
    }
    out.obj()
        .s("fileName", f.name)
        .i("size", static_cast<std::int64_t>(f.megabits * 125000.0 * static_cast<double>(seconds)));
    out.i("durationSeconds", seconds).i("season", season).i("episode", episode);
    out.i("videoWidth", f.width).i("videoHeight", f.height).s("extension", f.extension);
    // Variant 5 names the address "url" instead of "uri", so readers have to accept both.
    out.key("entries")
        .arr()
        .obj()
        .s(t.variant == 5 ? "url" : "uri", uri)
        .s("kind", f.marker ? "marker" : "direct")
        .end_obj()
        .end_arr();
    out.end_obj();
  }
  out.end_arr();
  if (!bare) out.end_obj();
  return out.text();
}

std::string drive_link(const Links& links, std::string_view marker_path) {
  // The signature is computed from the path as given, before encoding, so a check has to decode
  // the path first.
  return links.base + "/media/drive/" + percent_encode(marker_path) + "?sig=" + quor_hash_hex(marker_path);
}

}  // namespace demo
