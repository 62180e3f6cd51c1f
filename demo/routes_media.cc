// Files, links, transcoding jobs, the addresses they point at, and the pictures.
#include <httplib.h>

#include <charconv>

#include "common/text_ids.h"
#include "demo/demo.h"
#include "demo/files.h"
#include "demo/images.h"
#include "demo/json_out.h"
#include "demo/media.h"

namespace demo {

namespace {

// The whole text must be a number that fits an int; "12x", empty text and overflow give none.
// Negative numbers are accepted.
std::optional<int> small_int(const std::string& text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Lists segments of four seconds each, so 3 segments make 12 seconds. The names are relative, so a
// player resolves them against the playlist's own address and asks for them under the same job.
// The end marker tells it that the list is complete and need not be loaded again.
std::string hls_playlist(int segments) {
  std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-MEDIA-SEQUENCE:0\n";
  for (int i = 0; i < segments; ++i) out += "#EXTINF:4.000,\nseg-" + std::to_string(i) + ".ts\n";
  return out + "#EXT-X-ENDLIST\n";
}

// The playlist stands for the whole HLS sample: if it is there, the other files are expected to be
// there too.
bool demo_media_present() { return media_file("hls/index.m3u8").has_value(); }

}  // namespace

void add_media_routes(httplib::Server& server, Demo& demo) {
  server.Get("/api/Finder/GetFiles", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("id");
    if (!quor_is_imdb_id(id)) return answer_error(res, 400, "id must be a title id");
    const Title* t = demo.catalogue.title(id);
    // An absent season or episode becomes -1, while malformed text leaves the optional empty and
    // is refused below. An explicit -1 therefore reads the same as leaving the parameter out.
    const auto season = req.has_param("s") ? small_int(req.get_param_value("s")) : std::optional<int>(-1);
    const auto episode = req.has_param("e") ? small_int(req.get_param_value("e")) : std::optional<int>(-1);
    if (!season || !episode) return answer_error(res, 400, "s and e must be numbers");
    // The title is dereferenced only when it was found. An unknown title and a title without files
    // for this season and episode share the 404.
    const auto files = t ? finder_files(demo.links, *t, *season, *episode) : std::nullopt;
    if (!files) return answer_error(res, 404, "no files indexed");
    answer(res, 200, *files);
  });

  // The link service: a marker path becomes a playable address (plain text).
  server.Get("/cdn/Drive/GetLink", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string path = req.get_param_value("path");
    if (path.empty()) return answer_error(res, 400, "path is required");
    // Only the prefix is checked in this handler; the rest of the path goes to drive_link as it
    // is.
    if (!path.starts_with("/Drive/")) return answer_error(res, 404, "no such file");
    answer(res, 200, drive_link(demo.links, path) + "\n", "text/plain; charset=utf-8");
  });

  // The transcoding service: POST starts a job, GET ?job= reports on one.
  server.Post("/api", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string src = req.get_param_value("src");
    if (src.empty()) return answer_error(res, 400, "src is required");
    if (req.get_param_value("mode") != "hls") return answer_error(res, 400, "mode must be hls");
    // A missing or malformed start is not an error; the job then begins at 0.
    const auto start = small_int(req.get_param_value("start"));
    // Keeps the query exactly as sent, still percent-encoded, so that the job report can show it
    // as "params": "/api?src=a%20b&mode=hls" gives "src=a%20b&mode=hls". Without a question mark
    // it is empty.
    const std::string query =
        req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1);
    const TranscodeJob job = demo.jobs.start(src, query, start.value_or(0));
    JsonOut out;
    // The address must keep the shape of the "/hls/" route below, which takes the job id from it
    // and looks the job up.
    out.obj().s("stream_url", demo.links.base + "/hls/" + job.id + "/index.m3u8").s("job_id", job.id);
    // Asks for the status at the job's own start time, so the first answer does not depend on how
    // long this handler took.
    out.s("status", job.status(job.started)).end_obj();
    answer(res, 200, out.text());
  });
  server.Get("/api", [&demo](const httplib::Request& req, httplib::Response& res) {
    const std::string id = req.get_param_value("job");
    if (id.empty()) return answer_error(res, 400, "job is required");
    const auto job = demo.jobs.find(id);
    if (!job) return answer_error(res, 404, "unknown job");
    JsonOut out;
    // The status is worked out from the current time, so later polls can see it change. The steady
    // clock is used so that setting the system time does not disturb it.
    out.obj().key("job").obj().s("id", job->id).s("status", job->status(std::chrono::steady_clock::now()));
    out.s("src", job->src).i("start", job->start_seconds).s("params", job->query).end_obj().end_obj();
    answer(res, 200, out.text());
  });

  // Stream addresses: the HLS playlists, segments and subtitles of the sample for every
  // known job (without the media, a placeholder playlist of "seg-N.ts" segments).
  server.Get(R"(/hls/([^/]+)/([a-z0-9-]+\.(?:m3u8|ts|vtt)))",
             [&demo](const httplib::Request& req, httplib::Response& res) {
               // The job is checked first, so without a known id not even the placeholder playlist
               // is served.
               if (!demo.jobs.find(req.matches[1])) return answer_error(res, 404, "unknown job");
               // Players fetch HLS with scripts from the web front's origin, as from a real CDN.
               res.set_header("Access-Control-Allow-Origin", "*");
               const std::string name = req.matches[2].str();
               const bool playlist = name == "index.m3u8";
               const auto media = media_file("hls/" + name);
               // Once the sample is there, a missing segment or subtitle is a real 404.
               // Placeholders are meant only for running without the sample; the playlist is
               // exempt, as the next line has a fallback for it.
               if (!media && !playlist && demo_media_present()) return answer_error(res, 404, "no such segment");
               if (playlist) return answer(res, 200, media.value_or(hls_playlist(3)), "application/vnd.apple.mpegurl");
               // Reached only without the sample or with the file found. A missing "seg-0.ts" goes
               // on to the placeholder, while a missing subtitle gets 404.
               if (!media && !name.starts_with("seg-")) return answer_error(res, 404, "no such file");
               // The placeholder is a run of zero bytes under the type that belongs to the name.
               // The temporary string holding the type lives until the call returns, so its
               // c_str() stays valid.
               answer(res, 200, media.value_or(std::string(188, '\0')), std::string(media_content_type(name)).c_str());
             });

  // Direct file and link-service addresses: the sample MP4, byte ranges and HEAD included;
  // a 720p file plays the lower quality version.
  server.Get(R"(/media/(direct|drive)/.+)", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Accept-Ranges", "bytes");
    // The mark is looked for anywhere in the path, folder names included.
    const char* name = req.path.find("720p") != std::string::npos ? "sample-low.mp4" : "sample.mp4";
    // Without the sample file the answer is still 200, with a short run of zero bytes as its body.
    answer(res, 200, media_file(name).value_or(std::string(64, '\0')), "video/mp4");
  });

  server.Get(R"(/t/p/([^/]+)/([a-z]+)/([^/]+)\.svg)", [&demo](const httplib::Request& req, httplib::Response& res) {
    // The three path parts are passed on as text, and a combination that render_image cannot draw
    // comes back without a value.
    const auto svg = render_image(demo.catalogue, req.matches[1].str(), req.matches[2].str(), req.matches[3].str());
    if (!svg) return answer_error(res, 404, "no such picture");
    // Set only once the picture exists, so a 404 does not carry the permission to cache for a day
    // (86400 seconds).
    res.set_header("Cache-Control", "public, max-age=86400");
    answer(res, 200, *svg, "image/svg+xml");
  });
}

}  // namespace demo
