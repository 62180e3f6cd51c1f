// The /watch and /prewarm API routes behind dravel-server, as the launcher's demo mode runs
// them: every upstream address is dravel-demo, whose files play the sample media that
// ffprobe reads, so H.264 and AAC in MP4 play directly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "common/json.h"
#include "tests/demo/demo_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"

namespace json = quor::json;

namespace {

constexpr const char* PASSWORD = "watch demo";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};

std::string str(const json::Value& obj, const char* key) {
  const json::Value* v = json::get(obj, key);
  return v && v->IsString() ? std::string(json::as_view(*v)) : std::string();
}
long long num(const json::Value& obj, const char* key) {
  const json::Value* v = json::get(obj, key);
  return v && v->IsNumber() ? v->GetInt64() : -999;
}

class WatchOverDemo : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::make_unique<quor::test::TempDir>("quor-watch-demo");
    std::filesystem::create_directories(dir_->path() + "/cache");
    demo_ = std::make_unique<quor::test::DemoProcess>(std::vector<std::string>{"--seed", "1", "--quiet"});
    const auto info = json::Doc::parse(demo_->get("/_demo/info").body);
    info_ = std::make_unique<json::Doc>(json::Doc::parse(json::write(info->root()).value()).value());
    user_ = str(info_->root()["account"], "userId");
    std::vector<std::string> settings = {
        "SERVER_ROUTE_PREFIX=/", "SERVER_QUERY_STRING=raw",
        "QUOR_AUTH=password",    std::string("QUOR_PASSWORD=") + PASSWORD,
        "no_proxy=127.0.0.1",    "QUOR_CACHE_DIR=" + dir_->path() + "/cache",
        "QUOR_USER_ID=" + user_, "QUOR_MARKER_HOST=" + str(info_->root(), "markerHost")};
    for (const char* name : {"QUOR_DPIMDB_URL", "QUOR_GETLINK_BASE", "QUOR_STREAMING_URL"})
      settings.push_back(std::string(name) + "=" + demo_->url());
    settings_ = settings;
    api_ = std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  }
  // Another API over the same demo and cache, with `more` settings.
  static std::unique_ptr<quor::test::RouteServer> api_with(const std::vector<std::string>& more) {
    std::vector<std::string> settings = settings_;
    settings.insert(settings.end(), more.begin(), more.end());
    return std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  }
  static void TearDownTestSuite() {
    api_.reset();
    demo_.reset();
    info_.reset();
    dir_.reset();
  }
  void SetUp() override {
    for (const auto& e : std::filesystem::directory_iterator(dir_->path() + "/cache")) std::filesystem::remove_all(e);
  }
  void TearDown() override { demo_->request("POST", "/_demo/reset"); }

  static std::string sample(const char* name) { return str(info_->root()["samples"], name); }
  static quor::test::HttpResult call(const std::string& method, const std::string& target,
                                     const quor::test::RouteServer* server = nullptr) {
    return quor::test::http_request((server ? server : api_.get())->port(), method, target, SIGNED_IN);
  }
  static json::Doc watch(const std::string& query, int status = 200, const quor::test::RouteServer* server = nullptr) {
    const auto reply = call("GET", "/watch?" + query, server);
    EXPECT_EQ(reply.status, status) << query << ": " << reply.body.substr(0, 300);
    auto doc = json::Doc::parse(reply.body);
    return doc ? std::move(*doc) : json::Doc();
  }
  // Requests the demo logged under `path` since the log was emptied.
  static std::size_t upstream_calls(const std::string& path) {
    const auto log = json::Doc::parse(demo_->get("/_demo/log").body);
    std::size_t n = 0;
    for (const auto& r : log->root()["requests"].GetArray())
      if (str(r, "path") == path) ++n;
    return n;
  }

  static inline std::unique_ptr<quor::test::TempDir> dir_;
  static inline std::unique_ptr<quor::test::DemoProcess> demo_;
  static inline std::unique_ptr<quor::test::RouteServer> api_;
  static inline std::unique_ptr<json::Doc> info_;
  static inline std::vector<std::string> settings_;
  static inline std::string user_;
};

TEST_F(WatchOverDemo, DirectAndMarkerMoviesPlayTheProbedSampleDirectly) {
  for (const char* kind : {"directMovie", "markerMovie"}) {
    const auto doc = watch("id=" + sample(kind));
    const auto& root = doc.root();
    EXPECT_EQ(str(root, "mode"), "direct") << kind;
    EXPECT_EQ(num(root, "season"), -1);
    EXPECT_EQ(num(root, "duration"), 60);
    EXPECT_TRUE(json::get(root["probe"], "probed")->GetBool()) << kind << ": ffprobe read the sample";
    EXPECT_EQ(str(root["probe"], "video"), "h264");
    EXPECT_EQ(str(root["probe"], "audio"), "aac");
    EXPECT_TRUE(str(root, "stream_url").starts_with(demo_->url() + "/media/")) << str(root, "stream_url");
    EXPECT_FALSE(str(root, "title").empty());
    const auto media = demo_->get(str(root, "stream_url").substr(demo_->url().size()));
    EXPECT_EQ(media.status, 200);
    EXPECT_GT(media.body.size(), 100000u) << "the sample, not placeholder bytes";
  }
}

TEST_F(WatchOverDemo, ASeriesWithoutAnEpisodePlaysTheFirstAndAnEpisodeResumes) {
  const std::string series = sample("playableSeries");
  const auto first = watch("id=" + series);
  EXPECT_EQ(num(first.root(), "season"), 1);
  EXPECT_EQ(num(first.root(), "episode"), 1);
  EXPECT_TRUE(json::get(first.root(), "isTV")->GetBool());

  // What a player reports comes back as the resume point of exactly this episode.
  ASSERT_EQ(call("POST", "/progress?id=" + series + "&s=1&e=3&position=42.5&duration=60").status, 200);
  const auto third = watch("id=" + series + "&s=1&e=3");
  EXPECT_NEAR(json::get(third.root(), "resume")->GetDouble(), 42.5, 1.0) << "the session report sends whole seconds";
  EXPECT_EQ(json::get(watch("id=" + series + "&s=1&e=1").root(), "resume")->GetDouble(), 0);
}

TEST_F(WatchOverDemo, UnknownBadAndFailingTitles) {
  EXPECT_EQ(str(watch("id=tt0000001", 404).root(), "error"), "no_file");
  EXPECT_EQ(str(watch("id=" + sample("unplayable"), 404).root(), "message"), "no files indexed");
  EXPECT_EQ(str(watch("id=abc", 400).root(), "message"), "id must be tt\xE2\x80\xA6");
  demo_->request("POST", "/_demo/fail?path=/api/Finder/GetFiles&status=503");
  EXPECT_EQ(str(watch("id=" + sample("directMovie"), 502).root(), "message"), "dpimdb http 503");
}

TEST_F(WatchOverDemo, PrewarmCachesWhatTheWatchRequestNeeds) {
  const std::string id = sample("markerMovie");
  demo_->request("DELETE", "/_demo/log");
  auto reply = call("GET", "/prewarm?check=1&id=" + id);
  EXPECT_TRUE(reply.body.find("\"warm\":true") != std::string::npos) << reply.body;
  EXPECT_EQ(upstream_calls("/cdn/Drive/GetLink"), 0u) << "a check stops at the file list";

  reply = call("GET", "/prewarm?id=" + id + "&s=1");
  ASSERT_EQ(reply.status, 200) << reply.body;
  auto doc = json::Doc::parse(reply.body);
  EXPECT_TRUE(json::get(doc->root(), "warm")->GetBool()) << reply.body;
  EXPECT_FALSE(json::get(doc->root(), "s"));

  demo_->request("DELETE", "/_demo/log");
  reply = call("GET", "/prewarm?id=" + id);
  EXPECT_TRUE(reply.body.find("\"warm\":true") != std::string::npos) << reply.body;
  EXPECT_EQ(upstream_calls("/api/Finder/GetFiles"), 0u);
  EXPECT_EQ(upstream_calls("/cdn/Drive/GetLink"), 0u);

  const auto watched = watch("id=" + id);
  EXPECT_EQ(upstream_calls("/api/Finder/GetFiles"), 0u) << "the watch request found the list cached";
  EXPECT_EQ(str(watched.root(), "mode"), "direct");

  reply = call("GET", "/prewarm?id=tt0000001&s=1&e=1");
  EXPECT_EQ(reply.body.substr(0, reply.body.find(",\"ms\"")),
            R"({"ok":true,"id":"tt0000001","s":1,"e":1,"warm":false,"reason":"no_file")");
  EXPECT_EQ(call("GET", "/prewarm?id=abc").status, 400);
}

// Marking a title as watched stores the mark before it takes the place's other positions
// off: with the store failing the answer is 502 and the place stays as it was; once the
// store answers, the mark is the one position of the place left.
TEST_F(WatchOverDemo, AWatchedMarkNeverCostsThePlace) {
  const std::string id = sample("directMovie");
  const auto keys = [&] {
    const auto listing = json::Doc::parse(demo_->get("/api/KeyValue/StartsWith?k=SMF_Position_").body);
    std::map<std::string, std::string> found;
    for (const auto& record : listing->root().GetArray())
      if (const std::string key = str(record, "key"); key.find("_" + id + "_0_0_") != std::string::npos)
        found[key.substr(key.rfind('_') + 1)] = str(record, "value");
    return found;
  };
  ASSERT_EQ(call("POST", "/progress?id=" + id + "&position=20&duration=600&size=4242").status, 200);
  ASSERT_EQ(keys(), (std::map<std::string, std::string>{{"600000", "0.0333333"}, {"4242", "0.0333333"}}));

  const std::string mark = "/progress?replace=1&id=" + id + "&position=500&duration=500";
  for (const char* store : {"/api/KeyValue/Set", "/api/AAA/UpdatePlaybackSession"})
    demo_->request("POST", std::string("/_demo/fail?path=") + store + "&status=503");
  const auto failed = call("POST", mark);
  EXPECT_EQ(failed.status, 502) << failed.body;
  EXPECT_EQ(keys().size(), 2u) << "the place is kept";

  demo_->request("DELETE", "/_demo/fail");
  ASSERT_EQ(call("POST", mark).status, 200);
  EXPECT_EQ(keys(), (std::map<std::string, std::string>{{"500000", "1"}}));
}

// Without the title's basics a series cannot be told from a movie: asked for without an
// episode it is refused (and not warmed) instead of played as a movie whose place would be
// stored as season 0, episode 0. An episode asked for by number still plays.
TEST_F(WatchOverDemo, ASeriesIsNeverPlayedAsAMovie) {
  const std::string series = sample("playableSeries");
  demo_->request("POST", "/_demo/fail?path=/api/AAA/GetMovieBasics&status=503");
  EXPECT_EQ(str(watch("id=" + series, 502).root(), "message"), "the title's basics could not be read");
  const auto warmed = call("GET", "/prewarm?id=" + series);
  EXPECT_NE(warmed.body.find("\"warm\":false,\"reason\":\"upstream\""), std::string::npos) << warmed.body;
  const auto episode = watch("id=" + series + "&s=1&e=2");
  EXPECT_EQ(json::get(episode.root(), "season")->GetInt(), 1);
  EXPECT_EQ(json::get(episode.root(), "episode")->GetInt(), 2);
}

// The check's tag names the state it shows, not the time it took: the cold check (which asks
// the demo) and the warm ones after it carry one tag, and a page that holds it gets a 304.
TEST_F(WatchOverDemo, AnUnchangedCheckKeepsItsTag) {
  const std::string target = "/prewarm?check=1&id=" + sample("markerMovie");
  std::set<std::string> tags, times;
  for (int i = 0; i < 4; ++i) {
    const auto reply = call("GET", target);
    ASSERT_EQ(reply.status, 200) << reply.body;
    tags.insert(reply.header("ETag"));
    times.insert(reply.body.substr(reply.body.find("\"ms\":")));
  }
  EXPECT_GT(times.size(), 1u) << "the cold check took longer than a warm one";
  ASSERT_EQ(tags.size(), 1u);
  auto headers = SIGNED_IN;
  headers.emplace_back("If-None-Match", *tags.begin());
  EXPECT_EQ(quor::test::http_request(api_->port(), "GET", target, headers).status, 304);
}

// A series opened without an episode resumes the episode of this profile watched most
// recently, at its position (specials included), plays the one after it when it is
// finished, else plays the first regular episode.
TEST_F(WatchOverDemo, ASeriesWithoutAnEpisodeResumesTheOneInProgress) {
  const std::string series = sample("playableSeries");
  const std::string specials = sample("playableSpecials");
  ASSERT_FALSE(specials.empty());
  struct Case {
    std::string id;
    std::string progress;  // s, e and position posted first, or none
    int season, episode;
    double resume;
  } cases[] = {
      {series, "", 1, 1, 0},
      {series, "&s=1&e=2&position=37", 1, 2, 37},
      {series, "&s=1&e=1&position=60", 1, 2, 0},
      {specials, "&s=0&e=2&position=21", 0, 2, 21},
  };
  int profile = 20;
  for (const Case& c : cases) {
    const std::string who = "&profile=" + std::to_string(++profile);
    if (!c.progress.empty()) {
      ASSERT_EQ(call("POST", "/progress?id=" + c.id + c.progress + "&duration=60" + who).status, 200);
    }
    const auto doc = watch("id=" + c.id + who);
    EXPECT_EQ(num(doc.root(), "season"), c.season) << c.id << c.progress;
    EXPECT_EQ(num(doc.root(), "episode"), c.episode) << c.id << c.progress;
    EXPECT_NEAR(json::get(doc.root(), "resume")->GetDouble(), c.resume, 1.0) << c.id << c.progress;
    if (c.season == 0) {
      EXPECT_NE(str(doc.root()["file"], "name").find("S00E02"), std::string::npos) << str(doc.root()["file"], "name");
      // The continue card keeps the season of the specials.
      const auto cont = json::Doc::parse(call("GET", "/continue?" + who.substr(1)).body);
      ASSERT_TRUE(cont);
      const json::Value* items = json::get(cont->root(), "items");
      ASSERT_TRUE(items && items->IsArray() && items->Size() > 0);
      EXPECT_EQ(num((*items)[0], "season"), 0);
      EXPECT_EQ(num((*items)[0], "episode"), 2);
    }
  }
}

// The transcoding job streams the file from its start, whatever the resume point of the
// request that started it: another profile, or a later request, reuses the job, and the
// player seeks to the resume point it is given.
TEST_F(WatchOverDemo, AReusedStreamStartsWhereEveryPlayerResumes) {
  const auto transcoding = api_with({"QUOR_FFPROBE=0"});
  const std::string id = sample("directMovie");
  ASSERT_EQ(call("POST", "/progress?id=" + id + "&position=30&duration=60&profile=31", transcoding.get()).status, 200);
  const auto first = watch("id=" + id + "&profile=31", 200, transcoding.get());
  ASSERT_EQ(str(first.root(), "mode"), "transcode");
  EXPECT_NEAR(json::get(first.root(), "resume")->GetDouble(), 30, 1.0);
  const auto second = watch("id=" + id + "&profile=32", 200, transcoding.get());
  EXPECT_EQ(str(second.root(), "job_id"), str(first.root(), "job_id")) << "the job is reused";
  EXPECT_EQ(json::get(second.root(), "resume")->GetDouble(), 0);
  const auto job = json::Doc::parse(demo_->get("/api?job=" + str(first.root(), "job_id")).body);
  ASSERT_TRUE(job);
  EXPECT_EQ(num(job->root()["job"], "start"), 0) << "the stream is in the file's own time";
}

// A version or the stream asked for keeps its session like the default file does: asking
// again, reloading or switching back reuses the live job instead of starting another.
TEST_F(WatchOverDemo, ChosenVersionsAndStreamsReuseTheirJob) {
  const std::string id = sample("directMovie");
  const auto first = watch("id=" + id + "&stream=1");
  ASSERT_EQ(str(first.root(), "mode"), "transcode");
  const std::string job = str(first.root(), "job_id");
  ASSERT_FALSE(job.empty());
  for (int i = 0; i < 2; ++i) EXPECT_EQ(str(watch("id=" + id + "&stream=1").root(), "job_id"), job) << "ask again";
  EXPECT_EQ(str(watch("id=" + id).root(), "mode"), "direct") << "the default file still plays directly";

  const json::Value* versions = json::get(first.root(), "versions");
  ASSERT_TRUE(versions && versions->IsArray());
  const auto transcoding = api_with({"QUOR_FFPROBE=0"});
  const auto version = [&](std::size_t v) {
    return str(watch("id=" + id + "&v=" + std::to_string(v), 200, transcoding.get()).root(), "job_id");
  };
  const std::string zero = version(0);
  ASSERT_FALSE(zero.empty());
  EXPECT_NE(zero, job) << "a version played as a file is not the stream of another request";
  if (versions->Size() > 1) {
    EXPECT_NE(version(1), zero) << "another version is another job";
  }
  EXPECT_EQ(version(0), zero) << "switching back reuses the first version's job";
}

// ffprobe on a file host that does not answer ends within the route's budget, and the
// title plays through a transcoding job; the failure is remembered, so the next request
// does not probe again.
TEST_F(WatchOverDemo, ASlowProbeFitsTheBudgetAndIsNotRepeated) {
  const std::string runs = dir_->path() + "/ffprobe-runs";
  const std::string fake = dir_->path() + "/ffprobe";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\necho run >> '" << runs << "'\nexec sleep 60\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const auto slow = api_with({"QUOR_FFPROBE_BIN=" + fake, "QUOR_ROUTE_BUDGET=4"});
  const auto count_runs = [&runs] {
    std::ifstream in(runs);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  };
  const std::string id = sample("directMovie");
  for (int round = 0; round < 2; ++round) {
    const auto doc = watch("id=" + id, 200, slow.get());
    EXPECT_EQ(str(doc.root(), "mode"), "transcode") << round;
    EXPECT_FALSE(json::get(doc.root()["probe"], "probed")->GetBool()) << round;
    EXPECT_EQ(count_runs(), 1u) << round;
    for (const auto& e : std::filesystem::directory_iterator(dir_->path() + "/cache"))
      if (e.path().filename().string().starts_with("wplay-")) std::filesystem::remove(e);
  }
}

// Requests for a file nobody probed yet wait for the one probe running instead of starting
// their own, and all of them get its document.
TEST_F(WatchOverDemo, ParallelPrewarmsOfAColdTitleProbeItOnce) {
  const std::string runs = dir_->path() + "/ffprobe-once-runs";
  const std::string fake = dir_->path() + "/ffprobe-once";
  {
    std::ofstream script(fake);
    script << "#!/bin/sh\necho run >> '" << runs << "'\nsleep 1\n"
           << R"(echo '{"streams":[{"codec_type":"video","codec_name":"h264"},{"codec_type":"audio",)"
           << R"("codec_name":"aac"}],"format":{"format_name":"mov,mp4,m4a,3gp,3g2,mj2","duration":"60"}}')"
           << "\n";
  }
  std::filesystem::permissions(fake, std::filesystem::perms::owner_all);
  const auto api = api_with({"QUOR_FFPROBE_BIN=" + fake});
  const std::string target = "/prewarm?id=" + sample("directMovie");
  std::vector<std::thread> prewarms;
  std::vector<quor::test::HttpResult> replies(8);
  for (auto& reply : replies) prewarms.emplace_back([&] { reply = call("GET", target, api.get()); });
  for (auto& t : prewarms) t.join();
  for (const auto& reply : replies) EXPECT_NE(reply.body.find("\"warm\":true"), std::string::npos) << reply.body;
  std::ifstream in(runs);
  std::size_t n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  EXPECT_EQ(n, 1u);
  EXPECT_EQ(str(watch("id=" + sample("directMovie"), 200, api.get()).root(), "mode"), "direct");
}

// The prewarm of a series asked for without an episode warms the episode the watch request
// plays: the one in progress, the one after a finished one, else the first.
TEST_F(WatchOverDemo, PrewarmWarmsTheEpisodeTheWatchPlays) {
  const std::string series = sample("playableSeries");
  struct Case {
    std::string progress;
    int season, episode;
  } cases[] = {{"", 1, 1}, {"&s=1&e=3&position=20", 1, 3}, {"&s=1&e=1&position=60", 1, 2}};
  int profile = 40;
  for (const Case& c : cases) {
    const std::string who = "&profile=" + std::to_string(++profile);
    if (!c.progress.empty()) {
      ASSERT_EQ(call("POST", "/progress?id=" + series + c.progress + "&duration=60" + who).status, 200);
    }
    const auto warmed = json::Doc::parse(call("GET", "/prewarm?id=" + series + who).body);
    ASSERT_TRUE(warmed);
    EXPECT_TRUE(json::get(warmed->root(), "warm")->GetBool());
    EXPECT_EQ(num(warmed->root(), "s"), c.season);
    EXPECT_EQ(num(warmed->root(), "e"), c.episode);
    demo_->request("DELETE", "/_demo/log");
    const auto doc = watch("id=" + series + who);
    EXPECT_EQ(num(doc.root(), "episode"), c.episode);
    EXPECT_EQ(upstream_calls("/api/Finder/GetFiles"), 0u) << "the watch request found the list warm" << c.progress;
  }
}

}  // namespace

// One episode without a file does not make a series unplayable: the check, the prewarm and
// a watch request without an episode go on to the next episode that has one.
TEST_F(WatchOverDemo, ASeriesPlaysOnPastAnEpisodeWithoutAFile) {
  const std::string series = sample("playableSeries");
  const auto fail_first_file_list = [] {
    ASSERT_EQ(demo_->request("POST", "/_demo/fail?path=/api/Finder/GetFiles&status=404&times=1").status, 200);
  };
  struct Case {
    std::string target;
  } cases[] = {{"/prewarm?check=1&id=" + series + "&s=1&e=1&profile=61"},
               {"/prewarm?id=" + series + "&s=1&e=1&profile=62"},
               {"/prewarm?check=1&id=" + series + "&profile=63"}};
  for (const Case& c : cases) {
    SetUp();
    fail_first_file_list();
    const auto doc = json::Doc::parse(call("GET", c.target).body);
    ASSERT_TRUE(doc) << c.target;
    EXPECT_TRUE(json::get(doc->root(), "warm")->IsTrue()) << c.target;
    EXPECT_EQ(num(doc->root(), "s"), 1) << c.target;
    EXPECT_EQ(num(doc->root(), "e"), 2) << c.target;
  }
  SetUp();
  fail_first_file_list();
  const auto doc = watch("id=" + series + "&profile=64");
  EXPECT_EQ(num(doc.root(), "season"), 1);
  EXPECT_EQ(num(doc.root(), "episode"), 2);
  // An episode asked for by number is that episode or nothing.
  SetUp();
  fail_first_file_list();
  watch("id=" + series + "&s=1&e=1&profile=60", 404);
}

// A file that plays directly names its own audio and subtitle streams, and each text
// subtitle stream is served as WebVTT, read from the file once and kept.
TEST_F(WatchOverDemo, ADirectFileHasItsTracks) {
  const std::string id = sample("directMovie");
  const auto doc = watch("id=" + id);
  ASSERT_EQ(str(doc.root(), "mode"), "direct");
  const json::Value* tracks = json::get(doc.root(), "tracks");
  ASSERT_TRUE(tracks && tracks->IsObject());
  const json::Value& audio = (*tracks)["audio"];
  const json::Value& subtitles = (*tracks)["subtitles"];
  ASSERT_EQ(audio.Size(), 2u);
  EXPECT_EQ(str(audio[1], "language"), "deu");
  ASSERT_EQ(subtitles.Size(), 2u);
  EXPECT_EQ(str(subtitles[0], "language"), "eng");
  EXPECT_TRUE(json::get(subtitles[0], "text")->IsTrue());

  const auto german = call("GET", "/subtitle?id=" + id + "&track=1");
  ASSERT_EQ(german.status, 200) << german.body.substr(0, 200);
  EXPECT_EQ(german.header("Content-Type"), "text/vtt; charset=utf-8");
  EXPECT_TRUE(german.body.starts_with("WEBVTT")) << german.body.substr(0, 100);
  EXPECT_NE(german.body.find("Deutscher Untertitel bei Sekunde 5"), std::string::npos);
  // Kept: a second request needs no ffmpeg.
  const auto without_ffmpeg = api_with({"QUOR_FFMPEG_BIN=/nonexistent/ffmpeg"});
  EXPECT_EQ(call("GET", "/subtitle?id=" + id + "&track=1", without_ffmpeg.get()).body, german.body);
  EXPECT_EQ(call("GET", "/subtitle?id=" + id + "&track=0", without_ffmpeg.get()).status, 502) << "not kept yet";

  struct Case {
    std::string query;
    int status;
    const char* code;
  } cases[] = {
      {"id=" + id + "&track=0&v=1", 200, ""},
      {"id=" + id + "&track=2", 404, "no_track"},
      {"id=" + id + "&track=x", 400, "bad_request"},
      {"id=" + id + "&track=0&v=9", 400, "bad_request"},
      {"id=" + id + "&track=0&s=1", 400, "bad_request"},
      {"id=" + sample("unplayable") + "&track=0", 404, "no_file"},
  };
  for (const Case& c : cases) {
    const auto reply = call("GET", "/subtitle?" + c.query);
    EXPECT_EQ(reply.status, c.status) << c.query << ": " << reply.body.substr(0, 200);
    if (c.status != 200) {
      EXPECT_NE(reply.body.find(c.code), std::string::npos) << c.query << ": " << reply.body;
    }
  }
}

// A file's first play makes its seek previews behind the answer: a sprite of key frames
// and a WebVTT map of where each picture sits.
TEST_F(WatchOverDemo, AFirstPlayMakesTheSeekPreviews) {
  const std::string id = sample("directMovie");
  const std::string target = "/thumbs?id=" + id + "&part=";
  EXPECT_EQ(call("GET", target + "vtt").status, 404) << "nothing before the first play";
  watch("id=" + id);
  quor::test::HttpResult map;
  for (int i = 0; i < 300 && map.status != 200; ++i) {
    map = call("GET", target + "vtt");
    if (map.status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_EQ(map.status, 200) << map.body;
  EXPECT_EQ(map.header("Content-Type"), "text/vtt; charset=utf-8");
  EXPECT_NE(map.body.find("00:00:50.000 --> 00:01:00.000\nsprite.jpg#xywh=800,0,160,90"), std::string::npos)
      << map.body;
  const auto sprite = call("GET", target + "jpg");
  ASSERT_EQ(sprite.status, 200);
  EXPECT_EQ(sprite.header("Content-Type"), "image/jpeg");
  // The frame header (SOF0) gives the sprite's size: six previews of 160x90 in one row.
  const auto sof = sprite.body.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(sprite.body[sof + at]); };
  EXPECT_EQ(byte(5) * 256 + byte(6), 90);
  EXPECT_EQ(byte(7) * 256 + byte(8), 1600);
  EXPECT_EQ(call("GET", target + "gif").status, 400);
}
