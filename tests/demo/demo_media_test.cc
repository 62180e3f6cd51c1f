// Files, the link service and the transcoding service: what watch resolution walks through.
#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "demo/links.h"
#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"

namespace quor::test {
namespace {

// Gives each test a demo process of its own, along with the facts it reports about itself, so that
// tests can look up sample titles and the marker host there.
class DemoMedia : public ::testing::Test {
 protected:
  DemoProcess demo{{"--quiet"}};
  // Initialised by a request to demo, so it must stay declared after it: members are initialised
  // in declaration order.
  json::Doc facts = json_ok(demo.get("/_demo/info"));
  std::string sample(std::string_view name) { return str(*json::get(facts.root(), "samples"), name); }
  std::string marker_host() { return str(facts.root(), "markerHost"); }
};

// Accepts both shapes of reply, a bare array or an object with a "files" array. The result refers
// into doc, which must outlive it; the callers therefore keep the document in a local variable.
const json::Value& files_of(const json::Doc& doc) {
  const auto* files = doc.root().IsArray() ? &doc.root() : json::get(doc.root(), "files");
  EXPECT_TRUE(files && files->IsArray());
  return *files;
}

// Reads the first entry only. str() gives an empty string for an absent "uri", which is what makes
// the fallback to "url" work.
std::string entry_uri(const json::Value& file) {
  const auto& entry = (*json::get(file, "entries"))[0];
  const std::string uri = str(entry, "uri");
  return uri.empty() ? str(entry, "url") : uri;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the "%": in "%2F" i is 0 and 0 + 2 < 3 holds, so "/" is added and
    // i moves on by three in all. A "%" nearer the end is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST_F(DemoMedia, PlayableTitlesHaveFilesAndOthersAre404) {
  const auto doc = json_ok(demo.get("/api/Finder/GetFiles?id=" + sample("playableMovie") + "&uid=someone"));
  const auto& files = files_of(doc);
  // Stops the test on an empty list, for which the loop below would check nothing.
  ASSERT_GE(files.Size(), 2u);
  for (const auto& f : files.GetArray()) {
    EXPECT_FALSE(str(f, "fileName").empty());
    EXPECT_GT(json::get(f, "size")->GetInt64(), 0);
    EXPECT_GT(json::get(f, "durationSeconds")->GetInt64(), 0);
    EXPECT_GT(json::get(f, "videoHeight")->GetInt(), 0);
    EXPECT_FALSE(str(f, "extension").empty());
    EXPECT_TRUE(entry_uri(f).starts_with("http"));
  }
  // A known title without files and a well-formed but unknown id are both 404; an id of the wrong
  // form is 400.
  EXPECT_EQ(demo.get("/api/Finder/GetFiles?id=" + sample("unplayable")).status, 404);
  EXPECT_EQ(demo.get("/api/Finder/GetFiles?id=tt1").status, 404);
  EXPECT_EQ(demo.get("/api/Finder/GetFiles?id=nonsense").status, 400);
}

TEST_F(DemoMedia, SeriesFilesAreThoseOfTheAskedEpisode) {
  const std::string series = sample("playableSeries");
  const auto doc = json_ok(demo.get("/api/Finder/GetFiles?id=" + series + "&s=1&e=2"));
  for (const auto& f : files_of(doc).GetArray()) {
    EXPECT_EQ(json::get(f, "season")->GetInt(), 1);
    EXPECT_EQ(json::get(f, "episode")->GetInt(), 2);
    EXPECT_NE(str(f, "fileName").find("S01E02"), std::string::npos);
  }
  EXPECT_EQ(demo.get("/api/Finder/GetFiles?id=" + series + "&s=99&e=1").status, 404);
}

// Seasons go by their number: the specials are season 0, and season 1 stays season 1.
TEST_F(DemoMedia, SpecialsAreSeasonZero) {
  const std::string series = sample("playableSpecials");
  // str() returns an empty string when the sample is missing; without this stop the requests would
  // go out with no id.
  ASSERT_FALSE(series.empty());
  for (const int season : {0, 1}) {
    const auto doc = json_ok(demo.get("/api/Finder/GetFiles?id=" + series + "&s=" + std::to_string(season) + "&e=1"));
    for (const auto& f : files_of(doc).GetArray()) {
      EXPECT_EQ(json::get(f, "season")->GetInt(), season);
      EXPECT_NE(str(f, "fileName").find("S0" + std::to_string(season) + "E01"), std::string::npos)
          << str(f, "fileName");
    }
  }
}

TEST_F(DemoMedia, DirectEntriesAnswerAHeadAndMarkerEntriesResolveThroughTheLinkService) {
  const auto doc = json_ok(demo.get("/api/Finder/GetFiles?id=" + sample("markerMovie")));
  // Each branch below sets its flag, so the final check fails if the title offered only one kind
  // of entry and half of the loop never ran.
  bool saw_marker = false, saw_direct = false;
  for (const auto& f : files_of(doc).GetArray()) {
    const std::string uri = entry_uri(f);
    const std::string marker = "https://" + marker_host() + "/";
    if (uri.starts_with(marker)) {
      saw_marker = true;
      const std::string path = percent_decode(uri.substr(marker.size() - 1));
      ASSERT_TRUE(path.starts_with("/Drive/")) << path;
      const auto link = demo.get("/cdn/Drive/GetLink?path=" + percent_encode(path) +
                                 "&payload=&redirect=false&preferCDN=true&preferBaseline=true&reason=dravel-quor-api");
      ASSERT_EQ(link.status, 200);
      // The reply is the address as plain text; a line break left at its end would become part of
      // the HEAD target.
      std::string text = link.body;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      ASSERT_TRUE(text.starts_with(demo.url() + "/")) << text;
      // request() takes a target and not a full address, so the demo's own address is cut off. The
      // ASSERT above makes sure that it is there to cut.
      EXPECT_EQ(demo.request("HEAD", text.substr(demo.url().size())).status, 200);
    } else {
      saw_direct = true;
      ASSERT_TRUE(uri.starts_with(demo.url() + "/")) << uri;
      EXPECT_EQ(demo.request("HEAD", uri.substr(demo.url().size())).status, 200);
    }
  }
  EXPECT_TRUE(saw_marker && saw_direct);
  EXPECT_EQ(demo.get("/cdn/Drive/GetLink?path=%2Fetc%2Fpasswd").status, 404);
  EXPECT_EQ(demo.get("/cdn/Drive/GetLink?path=").status, 400);
}

TEST_F(DemoMedia, ATranscodingJobStartsReportsRunningAndItsStreamAnswers) {
  // The job's settings travel in the query string and the body stays empty. start=754 is read back
  // from the job's status below.
  const auto started = json_ok(demo.request(
      "POST",
      "/api?src=" + percent_encode(demo.url() + "/media/direct/tt7100001/a.mp4") +
          "&mode=hls&vcodec=h264&acodec=aac&scale=720p&preset=veryfast&crf=23&abitrate=128k&segdur=4&start=754",
      "", {{"Content-Type", "application/x-www-form-urlencoded"}}));
  const std::string job = str(started.root(), "job_id");
  const std::string stream = str(started.root(), "stream_url");
  ASSERT_FALSE(job.empty());
  ASSERT_TRUE(stream.starts_with(demo.url() + "/")) << stream;

  const auto status = json_ok(demo.get("/api?job=" + job));
  EXPECT_EQ(str(*json::get(status.root(), "job"), "status"), "running");
  EXPECT_EQ(json::get(*json::get(status.root(), "job"), "start")->GetInt(), 754);
  EXPECT_EQ(demo.request("HEAD", stream.substr(demo.url().size())).status, 200);
  EXPECT_NE(demo.get(stream.substr(demo.url().size())).body.find("#EXTM3U"), std::string::npos);

  EXPECT_EQ(demo.get("/api?job=job-none").status, 404);
  EXPECT_EQ(demo.request("HEAD", "/hls/job-none/index.m3u8").status, 404);
  EXPECT_EQ(demo.request("POST", "/api?mode=hls", "").status, 400);
}

TEST_F(DemoMedia, TheStreamNamesItsAudioAndSubtitleRenditionsAnd720pIsTheSmallVersion) {
  const auto started =
      json_ok(demo.request("POST", "/api?src=x&mode=hls", "", {{"Content-Type", "application/x-www-form-urlencoded"}}));
  const std::string stream = str(started.root(), "stream_url").substr(demo.url().size());
  const std::string master = demo.get(stream).body;
  // Keeps the last slash, so that a rendition's file name can be appended directly.
  const std::string dir = stream.substr(0, stream.rfind('/') + 1);
  for (const char* rendition : {R"(TYPE=AUDIO,GROUP-ID="aud",NAME="English",LANGUAGE="en")",
                                R"(TYPE=AUDIO,GROUP-ID="aud",NAME="Deutsch",LANGUAGE="de")",
                                R"(TYPE=SUBTITLES,GROUP-ID="subs",NAME="English",LANGUAGE="en")",
                                R"(TYPE=SUBTITLES,GROUP-ID="subs",NAME="Deutsch",LANGUAGE="de")"})
    EXPECT_NE(master.find(rendition), std::string::npos) << rendition << "\n" << master;
  for (const char* name : {"video.m3u8", "audio-de.m3u8", "audio-de-0.ts", "subs-en.m3u8"})
    EXPECT_EQ(demo.get(dir + name).status, 200) << name;
  const auto vtt = demo.get(dir + "subs-de.vtt");
  EXPECT_TRUE(vtt.body.starts_with("WEBVTT")) << vtt.body.substr(0, 40);
  EXPECT_EQ(demo.get(dir + "../secret.vtt").status, 404);
  EXPECT_EQ(demo.get(dir + "none.vtt").status, 404);

  const std::string high = demo.get("/media/direct/tt1/A.1080p.mp4").body;
  // The two names differ only in their quality tag, so different bodies show that the tag decides
  // the content.
  const std::string low = demo.get("/media/direct/tt1/A.720p.mp4").body;
  EXPECT_GT(high.size(), 1000u);
  EXPECT_NE(high, low);
}

}  // namespace
}  // namespace quor::test
