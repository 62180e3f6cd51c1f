/*
 * Tests the path from a title's file list to a playable link: parsing the list, picking one file,
 * resolving its link, probing it, and working out the resume position and the preview cues. Plain
 * tests pass text straight to the functions. Tests on the Watch fixture set replies on a local
 * upstream server, call the code and count the requests that arrived, which is how caching,
 * repeated requests and refused links become visible. A later reply for the same path replaces the
 * earlier one, so the order of steps inside a test matters.
 */
#include "api/user/watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "api/user/probe.h"
#include "api/user/probe_hosts.h"
#include "api/user/thumbs.h"
#include "api/user/user_test.h"

using namespace quor::api;
using quor::test::Setting;
using quor::test::UserTest;

namespace {

// The name ends in .invalid, a reserved top-level domain that never resolves, so a marker link
// fetched by mistake cannot reach a real host. The Watch fixture configures the same host.
constexpr std::string_view kMarker = "marker-cdn.drive-entries.dravel.invalid";

// The name and the link go into the JSON unescaped, so a quote or a backslash in either would
// break the document.
std::string file_json(const std::string& name, int height, long long duration, long long size,
                      const std::string& uri = "https://files.example/f.mp4") {
  return R"({"fileName":")" + name + R"(","videoHeight":)" + std::to_string(height) + R"(,"durationSeconds":)" +
         std::to_string(duration) + R"(,"size":)" + std::to_string(size) + R"(,"entries":[{"uri":")" + uri + R"("}]})";
}

// The result is an index into the parsed list. It equals the position in the input as long as the
// parser drops no entry.
int picked(const std::string& list) {
  uw_files files;
  EXPECT_TRUE(files_parse(list, files, kMarker).ok()) << list;
  return pick(files);
}

}  // namespace

TEST(WatchPick, QualityTiersThenDurationThenSize) {
  // 1080p wins over both 2160p and 720p, so the tiers do not simply follow the height.
  EXPECT_EQ(picked("[" + file_json("a.2160p.mkv", 2160, 100, 1) + "," + file_json("b.1080p.mp4", 1080, 100, 1) + "," +
                   file_json("c.720p.mp4", 720, 100, 1) + "]"),
            1);
  // With height 0 the tier can only come from the name. Both files are 1080p, so the longer one
  // wins, 7260 s over 7200 s; the next case ties on duration too and falls to size, 9 over 5.
  EXPECT_EQ(picked("[" + file_json("a.1080p", 0, 7200, 1) + "," + file_json("b.1080p", 0, 7260, 1) + "]"), 1);
  EXPECT_EQ(picked("[" + file_json("a.1080p", 0, 7200, 5) + "," + file_json("b.1080p", 0, 7200, 9) + "]"), 1);
  // On a full tie the earlier file stays picked.
  EXPECT_EQ(picked("[" + file_json("a.1080p", 0, 7200, 9) + "," + file_json("b.1080p", 0, 7200, 9) + "]"), 0);
  // A name without any quality hint still ranks above 4K, and in the next case below 720p.
  EXPECT_EQ(picked("[" + file_json("a.4K", 0, 1, 1) + "," + file_json("plain", 0, 1, 1) + "]"), 1);
  EXPECT_EQ(picked("[" + file_json("plain", 0, 1, 1) + "," + file_json("b.720p", 0, 1, 1) + "]"), 1);
  uw_files none;
  EXPECT_EQ(pick(none), -1);
}

// Long names are cut on a character boundary, so the watch model stays writable.
TEST(WatchFiles, LongNamesAreCutBetweenCharacters) {
  std::string name;
  // Each character is two bytes, 600 in all. The expected 510 bytes are 255 whole characters; an
  // odd length would leave half a character at the end, which is not valid UTF-8.
  for (int i = 0; i < 300; ++i) name += "\xC3\xA9";
  uw_files files;
  ASSERT_TRUE(files_parse("[" + file_json(name, 720, 60, 1) + "]", files, kMarker).ok());
  EXPECT_EQ(files.files[0].name.size(), 510u);
  quor::json::Doc doc;
  quor::json::add(doc.set_object(), "name", files.files[0].name, doc.alloc());
  EXPECT_TRUE(quor::json::write(doc.root()));
}

TEST(WatchFiles, ShapesMarkersAndLimits) {
  uw_files files;
  EXPECT_EQ(files_parse("nope", files, kMarker).code, -1);
  EXPECT_EQ(files_parse(R"({"files":{}})", files, kMarker).message, "GetFiles reply is not a file list");
  // A file without entries is dropped, and a list left with no file at all is an error rather than
  // an empty success.
  EXPECT_EQ(files_parse(R"([{"fileName":"x","entries":[]}])", files, kMarker).message, "no playable file");

  // Percent escapes in the path are decoded but a plus sign stays a plus: "My%20Film+1" becomes
  // "My Film+1". The reply here also uses the capitalised field names and "url" in place of "uri",
  // which the parser accepts as well.
  const std::string marker = "https://" + std::string(kMarker) + "/Drive/My%20Film+1/a.mp4";
  ASSERT_TRUE(
      files_parse(R"({"Files":[{"FileName":"a","Entries":[{"url":")" + marker + R"("}]}]})", files, kMarker).ok());
  EXPECT_TRUE(files.files[0].is_marker);
  EXPECT_EQ(files.files[0].marker_path, "/Drive/My Film+1/a.mp4");

  // The bare marker host has no path to ask the link service for. Parsing still succeeds and
  // leaves is_marker false; the error comes later, from resolve_real.
  ASSERT_TRUE(files_parse(R"([{"entries":[{"uri":"https://)" + std::string(kMarker) + R"("}]}])", files, kMarker).ok());
  EXPECT_FALSE(files.files[0].is_marker);
  std::string link;
  EXPECT_EQ(resolve_real(files.files[0], link).message, "marker without a path");
  files.files[0].uri = "ftp://files.example/a.mp4";
  EXPECT_EQ(resolve_real(files.files[0], link).message, "unknown entry shape");

  // Of 40 files the first 32 are kept, f0 to f31, and the rest are dropped without an error.
  std::string many = "[";
  for (int i = 0; i < 40; ++i) many += (i ? "," : "") + file_json("f" + std::to_string(i), 0, 1, 1);
  ASSERT_TRUE(files_parse(many + "]", files, kMarker).ok());
  EXPECT_EQ(files.files.size(), 32u);
  EXPECT_EQ(files.files.back().name, "f31");
}

TEST(WatchProbe, NameHintsAndStoredDocuments) {
  uw_probe p;
  // Hints fill in only what the name tells: x265 gives the codec and .mkv the container, while
  // audio stays empty and probed stays false because no stream was read.
  hint_codec("Film.x265.mkv", p);
  EXPECT_EQ(p.video, "hevc");
  EXPECT_EQ(p.container, "matroska");
  EXPECT_EQ(p.audio, "");
  EXPECT_FALSE(p.probed);

  // The probe document overrides the "hevc" left in p by the hints above. Audio is missing from
  // the document, so it is taken from "AC3" in the name.
  ASSERT_TRUE(probe_read(
      R"({"streams":[{"codec_type":"video","codec_name":"h264"}],"format":{"format_name":"mov,mp4,m4a","duration":"30.5"}})",
      "Film.AC3.mp4", p));
  EXPECT_TRUE(p.probed);
  EXPECT_EQ(p.video, "h264");
  EXPECT_EQ(p.audio, "ac3") << "no audio stream: the name hints run";
  EXPECT_DOUBLE_EQ(p.duration, 30.5);
  EXPECT_EQ(p.credits, 0) << "no chapters";
  EXPECT_FALSE(probe_read("{", "x", p));

  // The credits start where a chapter named for them does; other chapters say nothing.
  const std::pair<const char*, double> chapters[] = {
      {R"([{"start_time":"0.0","tags":{"title":"Intro"}},{"start_time":"1250.5","tags":{"title":"End Credits"}}])",
       1250.5},
      {R"([{"start_time":"0.0","tags":{"title":"Chapter 1"}},{"start_time":"900","tags":{"title":"Chapter 2"}}])", 0},
      {R"([{"start_time":"1300.25","tags":{"title":"OUTRO"}}])", 1300.25},
      {"[]", 0},
  };
  // p is reused for each case, so the 0 expected right after 1250.5 also shows that a credits time
  // from an earlier document does not linger. "OUTRO" shows that the case of a title does not
  // matter.
  for (const auto& [list, credits] : chapters) {
    const std::string doc = std::string(R"({"streams":[{"codec_type":"video","codec_name":"h264"}],"chapters":)") +
                            list + R"(,"format":{"format_name":"mp4","duration":"1400"}})";
    ASSERT_TRUE(probe_read(doc, "Episode.mp4", p)) << list;
    EXPECT_DOUBLE_EQ(p.credits, credits) << list;
  }
}

TEST(WatchProbe, OnlyWebLinksReachFfprobe) {
  // These are forms ffprobe could take as a local file, as one of its own protocols (concat,
  // subfile) or as an option, plus a web link with a space in it and an empty string.
  for (const char* bad : {"/etc/passwd", "file:///etc/passwd", "concat:/a|/b", "subfile,,start,0,end,1,,:/etc/passwd",
                          "https://x/a b", "-i", ""})
    EXPECT_FALSE(uw_ffprobe(bad)) << bad;
  EXPECT_TRUE(uw_probe_link_ok("https://cdn.example/a.mp4?sig=1"));
}

// The base class is built before these fields, so the address of its upstream server is known when
// getlink is set.
class Watch : public UserTest {
 protected:
  Setting marker{"QUOR_MARKER_HOST", std::string(kMarker)};
  Setting getlink{"QUOR_GETLINK_BASE", up.url()};
  // This does not stop a direct call of uw_ffprobe: the tests below still see the program run.
  Setting ffprobe{"QUOR_FFPROBE", "0"};
};

TEST_F(Watch, MarkerLinkComesFromTheLinkServiceThenTheCache) {
  // The body is a quoted string with a line break after it; the link is expected without either.
  up.on("/cdn/Drive/GetLink",
        {.body = "\"https://cdn.example/real.mp4\"\n", .headers = {{"Content-Type", "text/plain"}}});
  uw_file f;
  f.is_marker = true;
  f.marker_path = "/Drive/a b.mp4";
  std::string link;
  ASSERT_TRUE(resolve_real(f, link).ok());
  EXPECT_EQ(link, "https://cdn.example/real.mp4");
  ASSERT_TRUE(resolve_real(f, link).ok());
  // Two resolves but one request: the second answer came from the cache.
  EXPECT_EQ(up.count("/cdn/Drive/GetLink"), 1u);
  EXPECT_NE(up.requests()[0].query.find("path=%2FDrive%2Fa%20b.mp4"), std::string::npos) << up.requests()[0].query;

  // A new path is needed because the first one is cached by now. The 500 is not cached: the next
  // call for the same path asks again and gets the empty link instead.
  f.marker_path = "/Drive/other.mp4";
  up.on("/cdn/Drive/GetLink", {.status = 500});
  EXPECT_EQ(resolve_real(f, link).message, "GetLink http 500");
  up.on("/cdn/Drive/GetLink", {.body = "\"\"\n"});
  EXPECT_EQ(resolve_real(f, link).message, "GetLink returned no link");
  f.marker_path = "Drive/no-slash";
  EXPECT_EQ(resolve_real(f, link).message, "marker without a path");
}

TEST_F(Watch, PrewarmMapsFileListFailures) {
  up.on("/api/Finder/GetFiles", {.status = 404});
  uw_files files;
  EXPECT_EQ(files_load("tt0000001", -1, -1, "", files).message, "no files indexed");
  // The result tells the failures apart: -2 when no files are indexed, -3 when the upstream fails,
  // -1 for an id that is not a title id.
  EXPECT_EQ(uw_prewarm("", 0, "tt0000001", -1, -1).result, -2);
  up.on("/api/Finder/GetFiles", {.status = 500});
  EXPECT_EQ(files_load("tt0000002", -1, -1, "", files).message, "dpimdb http 500");
  EXPECT_EQ(uw_prewarm("", 0, "tt0000002", -1, -1).result, -3);
  EXPECT_EQ(uw_prewarm("", 0, "abc", -1, -1).result, -1);

  up.on("/api/Finder/GetFiles", {.body = "[" + file_json("a.1080p.mp4", 1080, 60, 10) + "]"});
  EXPECT_EQ(uw_prewarm("u-1", 0, "tt0000003", 1, 2).result, 0);
  EXPECT_EQ(uw_prewarm("u-1", 0, "tt0000003", 1, 2).result, 0);
  // Each 500 was asked once more; the second prewarm reads the cached list.
  EXPECT_EQ(up.count("/api/Finder/GetFiles"), 7u) << "the second prewarm reads the cached list";
  EXPECT_NE(up.requests().back().query.find("s=1&e=2&uid=u-1"), std::string::npos);
}

// A title page only asks whether there is a file: the link service is not asked for it.
TEST_F(Watch, PrewarmCheckStopsAtTheFileList) {
  const std::string marker = "https://" + std::string(kMarker) + "/Drive/a.mp4";
  up.on("/api/Finder/GetFiles", {.body = "[" + file_json("a.1080p.mp4", 1080, 60, 10, marker) + "]"});
  up.on("/cdn/Drive/GetLink", {.status = 500});
  EXPECT_EQ(uw_prewarm("", 0, "tt0000004", -1, -1, UwWarm::files).result, 0);
  EXPECT_EQ(up.count("/cdn/Drive/GetLink"), 0u);
  EXPECT_EQ(uw_prewarm("", 0, "tt0000004", -1, -1).result, -3) << "the full prewarm resolves the link";
  // One request for one 500: unlike the file list, the link is not asked for a second time.
  EXPECT_EQ(up.count("/cdn/Drive/GetLink"), 1u);
}

TEST_F(Watch, ResumeReadsOnlyThisEpisode) {
  // Episode 1's prefix must not match episode 12, even when episode 12 is newer.
  store.put_at("SMF_Position_u-1_0_tt0903747_1_1_5400000", "0.25", "2024-05-01T10:00:00");
  store.put_at("SMF_Position_u-1_0_tt0903747_1_12_5400000", "0.75", "2024-05-02T10:00:00");
  // The stored value is a fraction of the running time: 0.25 of 5400 s is 1350 s, and 0.75 is 4050
  // s for episode 12. Without a user or without a duration the result is 0.
  EXPECT_DOUBLE_EQ(uw_resume("u-1", 0, "tt0903747", 1, 1, 0, 5400), 1350);
  EXPECT_DOUBLE_EQ(uw_resume("u-1", 0, "tt0903747", 1, 12, 0, 5400), 4050);
  EXPECT_DOUBLE_EQ(uw_resume("", 0, "tt0903747", 1, 1, 0, 5400), 0);
  EXPECT_DOUBLE_EQ(uw_resume("u-1", 0, "tt0903747", 1, 1, 0, 0), 0);
}

TEST_F(Watch, ResumeMatchesTheFileBySizeOrRoundedDuration) {
  const auto record = [](const std::string& value, long long p7, const std::string& updated) {
    return R"({"key":"k","value":)" + value + R"(,"P7":)" + std::to_string(p7) + R"(,"recordUpdated":")" + updated +
           R"("})";
  };
  // Replaces the store's listing with the given records, then asks for a file of 2,000,000,000
  // bytes and 3600 s. A record counts when its number is that size, or a duration in milliseconds
  // that rounds to 3600 s.
  const auto answer = [&](const std::string& records) {
    up.on("/api/KeyValue/StartsWith", {.body = "[" + records + "]"});
    return uw_resume("u-1", 0, "tt0000009", 0, 0, 2000000000, 3600);
  };
  EXPECT_DOUBLE_EQ(answer(record("0.5", 2000000000, "a")), 1800) << "by size";
  EXPECT_DOUBLE_EQ(answer(record("0.5", 3600400, "a")), 1800) << "player duration 3600.4 s";
  EXPECT_DOUBLE_EQ(answer(record("0.5", 3599600, "a")), 1800) << "player duration 3599.6 s";
  EXPECT_DOUBLE_EQ(answer(record("0.5", 3700000, "a")), 0) << "another file";
  // A position this near the end counts as finished and starts over from 0, while 0.02 is still
  // resumed, at 72 s.
  EXPECT_DOUBLE_EQ(answer(record("0.99", 2000000000, "a")), 0);
  EXPECT_DOUBLE_EQ(answer(record("0.02", 2000000000, "a")), 72) << "bounds inclusive";
  // The record with the later "recordUpdated" decides: "b" gives 0.5 and 1800 s, where "a" would
  // give 900 s.
  EXPECT_DOUBLE_EQ(answer(record("0.5", 2000000000, "b") + "," + record("0.25", 2000000000, "a")), 1800) << "newest";
}

TEST_F(Watch, FfprobeFetchesNoInternalAddressAndFollowsNoRedirect) {
  // The fixture's upstream is the configured link service; `other` is another port of this
  // machine that no setting names.
  quor::test::UpstreamServer other;
  other.set_default({.body = "x", .headers = {{"Content-Type", "video/mp4"}}});
  up.on("/moved.mp4", {.status = 302, .headers = {{"Location", other.url() + "/a.mp4"}}});
  // The configured service is allowed although it is on loopback, but that holds for its own port
  // only, and not with user information in front of the host. Loopback is also tried by name, as
  // IPv6 and as an IPv4 address mapped into IPv6.
  const struct {
    std::string link;
    bool allowed;
  } hosts[] = {
      {up.url() + "/a.mp4", true},
      {other.url() + "/a.mp4", false},
      {"http://localhost:" + other.url().substr(other.url().rfind(':') + 1) + "/a.mp4", false},
      {"http://169.254.169.254/latest/meta-data", false},
      {"http://10.0.0.1/a.mp4", false},
      {"http://192.168.1.1/a.mp4", false},
      {"http://[::1]:8155/a.mp4", false},
      {"http://[::ffff:127.0.0.1]/a.mp4", false},
      {"http://0.0.0.0/a.mp4", false},
      {"http://u@" + up.url().substr(7) + "/a.mp4", false},
      {"http://203.0.113.7/a.mp4", true},
  };
  for (const auto& h : hosts) EXPECT_EQ(uw_probe_host_ok(h.link), h.allowed) << h.link;
  // The host table above needs no ffprobe, so it is checked on each machine; only the real fetches
  // are skipped.
  if (!std::filesystem::exists("/usr/bin/ffprobe")) GTEST_SKIP() << "no ffprobe";
  EXPECT_FALSE(uw_ffprobe(other.url() + "/a.mp4"));
  EXPECT_FALSE(uw_ffprobe(up.url() + "/moved.mp4"));
  EXPECT_EQ(other.requests().size(), 0u) << "neither directly nor through the redirect";
  EXPECT_EQ(up.count("/moved.mp4"), 1u) << "the configured service is asked";
}

// A playlist names addresses of its own, which never passed the host check: ffprobe opens
// none of them, and it runs without the daemon's settings.
TEST_F(Watch, FfprobeOpensNoAddressAFileNamesAndSeesNoSecret) {
  quor::test::UpstreamServer canary;
  canary.set_default({.body = "x", .headers = {{"Content-Type", "video/mp2t"}}});
  up.on("/list.m3u8", {.body = "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + canary.url() +
                               "/seg0.ts\n#EXTINF:4,\n" + canary.url() + "/seg1.ts\n#EXT-X-ENDLIST\n",
                       .headers = {{"Content-Type", "application/vnd.apple.mpegurl"}}});
  // A condition rather than a skip, because the environment check below uses its own program and
  // must run without ffprobe too.
  if (std::filesystem::exists("/usr/bin/ffprobe")) {
    EXPECT_FALSE(uw_ffprobe(up.url() + "/list.m3u8"));
    EXPECT_EQ(up.count("/list.m3u8"), 1u);
    EXPECT_EQ(canary.requests().size(), 0u) << "no segment of the playlist is fetched";
  }

  // A stand-in for ffprobe that prints the environment it was given.
  const std::string fake = cache_file("env-ffprobe");
  {
    // The inner block closes the file before it is run; while it is open for writing, Linux
    // refuses to execute it.
    std::ofstream out(fake);
    out << "#!/bin/sh\nexec /usr/bin/env\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  Setting bin{"QUOR_FFPROBE_BIN", fake};
  Setting secret{"QUOR_PASSWORD", "hunter2"};
  Setting proxy{"https_proxy", "http://proxy.example:3128"};
  // uw_ffprobe returns what the program printed, here its environment. The QUOR_ settings must be
  // missing from it, while the proxy setting has to get through.
  const auto env = uw_ffprobe(up.url() + "/a.mp4");
  ASSERT_TRUE(env);
  EXPECT_EQ(env->find("hunter2"), std::string::npos) << *env;
  EXPECT_EQ(env->find("QUOR_"), std::string::npos) << *env;
  EXPECT_NE(env->find("https_proxy=http://proxy.example:3128"), std::string::npos) << *env;
}

TEST_F(Watch, FfprobeGivesUpAfterItsTimeLimit) {
  Setting limit{"QUOR_FFPROBE_TIMEOUT", "1"};
  up.on("/slow.mp4", {.body = "x", .headers = {{"Content-Type", "video/mp4"}}, .delay = std::chrono::seconds(8)});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(uw_ffprobe(up.url() + "/slow.mp4"));
  // Five seconds lies well between the 1 s limit and the 8 s reply, so a slow machine still passes
  // and waiting for the reply does not.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(WatchThumbs, OnePreviewEveryFewSecondsAtMostFourHundred) {
  const struct {
    double duration;
    int every;
    int cues;
    const char* last;
  } cases[] = {
      {60, 10, 6, "00:00:50.000 --> 00:01:00.000\nsprite.jpg#xywh=800,0,160,90\n"},
      {5, 10, 1, "00:00:00.000 --> 00:00:05.000\nsprite.jpg#xywh=0,0,160,90\n"},
      {125, 10, 13, "00:02:00.000 --> 00:02:05.000\nsprite.jpg#xywh=320,90,160,90\n"},
      {7200, 18, 400, "01:59:42.000 --> 02:00:00.000\nsprite.jpg#xywh=1440,3510,160,90\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(uw_thumb_every(c.duration), c.every) << c.duration;
    const std::string map = uw_thumb_map(c.duration);
    EXPECT_TRUE(map.starts_with("WEBVTT\n")) << c.duration;
    std::size_t cues = 0;
    for (std::size_t at = map.find(" --> "); at != std::string::npos; at = map.find(" --> ", at + 1)) ++cues;
    EXPECT_EQ(cues, static_cast<std::size_t>(c.cues)) << c.duration;
    EXPECT_TRUE(map.ends_with(c.last)) << c.duration << ": " << map.substr(map.size() - 80);
  }
}
