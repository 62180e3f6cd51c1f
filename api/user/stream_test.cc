/*
 * Checks the choice between playing a file directly and transcoding it, the text of the watch
 * document and the play record, and whole builds against a test server. The Stream fixture acts as
 * both the file finder and the streaming service: it numbers the jobs it starts and reports the
 * status the test has set. Tests build a watch, change an answer or the status, build again, and
 * read the job number or the job count to see whether a job was reused. What is kept between
 * builds is therefore part of what is tested.
 */
#include "api/user/stream.h"

#include <gtest/gtest.h>

#include "api/user/stream_record.h"
#include "api/user/user_test.h"

using namespace quor::api;
using quor::test::Setting;
using quor::test::UserTest;

// The first three rows show what passes: a container list that names mp4, a file without audio,
// and mp3 sound. The other four each break one condition: container, video codec, audio codec, and
// the final probed flag.
TEST(StreamDecide, DirectOnlyForProbedH264InMp4) {
  struct Case {
    uw_probe probe;
    bool direct;
  } cases[] = {
      {{"h264", "aac", "mov,mp4,m4a,3gp,3g2,mj2", 0, true}, true},
      {{"h264", "", "mp4", 0, true}, true},
      {{"h264", "mp3", "mov", 0, true}, true},
      {{"h264", "aac", "matroska,webm", 0, true}, false},
      {{"hevc", "aac", "mp4", 0, true}, false},
      {{"h264", "ac3", "mp4", 0, true}, false},
      {{"h264", "aac", "mp4", 0, false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(uw_direct_ok(c.probe), c.direct) << c.probe.video << " " << c.probe.container;
}

// The whole text is compared, so order and form count as well: the empty year, job and file are
// absent, slashes are escaped and resume is written 0.0.
TEST(StreamModel, MovieWithoutResumeAndItsPlayRecord) {
  uw_watch w;
  w.id = "tt0111161";
  w.title = "A Film";
  w.stream_url = "https://s/x.m3u8";
  w.duration = 60;
  EXPECT_EQ(
      quor::json::write(uw_model(w).root()).value_or(""),
      R"({"ok":true,"site":"dravel-quor-api","id":"tt0111161","title":"A Film","season":-1,"episode":-1,)"
      R"("isTV":false,"mode":"transcode","direct":false,"files":0,"probe":{"probed":false,"video":"","audio":""},)"
      R"("stream_url":"https:\/\/s\/x.m3u8","resume":0.0,"duration":60})");

  uw_file file;
  file.name = "a.mp4";
  file.size = 9;
  file.duration = 60;
  w.files.files.push_back(file);
  w.picked = 0;
  w.job_id = "j1";
  const auto rec = play_record_read(uw_play_record(w));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->job_id, "j1");
  EXPECT_EQ(rec->file.name, "a.mp4");
  EXPECT_EQ(rec->file.size, 9);
  // PascalCase names are read too, and the missing count gives 1.
  const auto pascal = play_record_read(R"({"Direct":true,"StreamUrl":"u","file":{"Name":"n","Marker":true}})");
  ASSERT_TRUE(pascal);
  EXPECT_TRUE(pascal->direct);
  EXPECT_EQ(pascal->files, 1);
  EXPECT_TRUE(pascal->file.is_marker);
}

class Stream : public UserTest {
 protected:
  // The base class and the members, settings among them, are ready before this body runs, so the
  // handler may capture this and read jobs and job_status on each call.
  Stream() {
    up.on("/api/Finder/GetFiles", {.body = R"([{"fileName":"F.1080p.x264.mp4","durationSeconds":1000,"size":77,)"
                                           R"("entries":[{"uri":")" +
                                           up.url() + R"(/f.mp4"}]}])"});
    up.on_call("/api", [this](const quor::test::UpstreamRequest& r) {
      if (r.method == "POST") {
        ++jobs;
        return quor::test::UpstreamAnswer{.body = R"({"StreamUrl":"https://s/)" + std::to_string(jobs) +
                                                  R"(.m3u8","JobId":"j)" + std::to_string(jobs) + R"("})"};
      }
      return quor::test::UpstreamAnswer{.body = R"({"job":{"status":")" + job_status + R"("}})"};
    });
  }
  uw_watch build(const std::string& user = "u-1") {
    uw_watch w;
    const UwResult r = uw_build({"tt0111161", "", "", "", ""}, w, user, 0);
    // EXPECT rather than ASSERT, which returns without a value and so cannot stand in a function
    // that has a result.
    EXPECT_TRUE(r.ok()) << r.message;
    return w;
  }
  // Walks from the newest request back, so status checks sent after a job's POST do not hide it;
  // empty when no job was asked for.
  std::string last_post() const {
    const auto sent = up.requests();
    for (auto it = sent.rbegin(); it != sent.rend(); ++it)
      if (it->method == "POST" && it->path == "/api") return it->query;
    return "";
  }

  Setting streaming{"QUOR_STREAMING_URL", up.url()};
  Setting ffprobe{"QUOR_FFPROBE", "0"};
  int jobs = 0;
  std::string job_status = "running";
};

// The job streams the whole file, so the stream's time is the file's: the player seeks to
// the resume point, which may differ for every request that reuses the job.
TEST_F(Stream, TranscodeStartsAtTheFileStartAndThePlayerResumes) {
  // The stored position is a fraction of the file: 0.7548 of 1000 seconds is 754.8. The key ends
  // in 77, the size the finder gives.
  store.put("SMF_Position_u-1_0_tt0111161_0_0_77", "0.7548");
  const uw_watch w = build();
  EXPECT_FALSE(w.direct);
  EXPECT_DOUBLE_EQ(w.resume, 754.8);
  EXPECT_EQ(w.stream_url, "https://s/1.m3u8");
  EXPECT_EQ(w.job_id, "j1");
  EXPECT_TRUE(last_post().ends_with("&vcodec=h264&acodec=aac&scale=720p&preset=veryfast&crf=23&abitrate=128k&segdur=4"))
      << last_post();
  EXPECT_EQ(last_post().rfind("src=", 0), 0u);
  // The stream's own file goes with it, for a viewer without the script.
  const quor::json::Doc model = uw_model(w);
  EXPECT_EQ(quor::json::get_str(model.root(), "file_url").value_or(""), up.url() + "/f.mp4");
}

// While the job is running the second build starts nothing; once the status is failed, the third
// posts again and gets j2.
TEST_F(Stream, RunningJobIsReusedAFailedOneReplaced) {
  build("");
  EXPECT_EQ(last_post().find("start="), std::string::npos);
  const uw_watch again = build("");
  EXPECT_EQ(again.job_id, "j1");
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(again.files.files.at(0).name, "F.1080p.x264.mp4");
  job_status = "failed";
  EXPECT_EQ(build("").job_id, "j2");
}

TEST_F(Stream, StreamingServiceFailuresAreUpstreamErrors) {
  const auto fails_with = [&](quor::test::UpstreamAnswer answer) {
    // Emptied so that nothing kept from an earlier case can stand in for the failing reply.
    quor::test::empty_test_cache_dir();
    up.on("/api", std::move(answer));
    uw_watch w;
    const UwResult r = uw_build({"tt0111161", "", "", "", ""}, w, "", 0);
    EXPECT_EQ(r.code, -3);
    return r.message;
  };
  EXPECT_EQ(fails_with({.status = 503}), "quor-streaming http 503");
  EXPECT_EQ(fails_with({.body = "<html>"}), "quor-streaming reply is not JSON");
  EXPECT_EQ(fails_with({.body = R"({"job_id":"x"})"}), "quor-streaming sent no stream URL");
}

TEST_F(Stream, BadIdAndNothingIndexed) {
  uw_watch w;
  EXPECT_EQ(uw_build({"abc", "", "", "", ""}, w, "", 0).code, -1);
  up.on("/api/Finder/GetFiles", {.status = 404});
  const UwResult r = uw_build({"tt0000405", "1", "", "", ""}, w, "", 0);
  EXPECT_EQ(r.code, -2);
  EXPECT_EQ(r.message, "no files indexed");
  EXPECT_EQ(w.season, -1) << "s without e";
}

TEST_F(Stream, AVersionAskedForPlaysThatFileAndLeavesThePlayRecordAlone) {
  up.on("/api/Finder/GetFiles",
        {.body = R"([{"fileName":"F.720p.mp4","durationSeconds":1000,"entries":[{"uri":")" + up.url() +
                 R"(/720.mp4"}]},)"
                 R"({"fileName":"F.1080p.mp4","durationSeconds":1000,"entries":[{"uri":")" +
                 up.url() + R"(/1080.mp4"}]}])"});
  const uw_watch first = build("");
  EXPECT_EQ(first.versions, (std::vector<std::string>{"F.720p.mp4", "F.1080p.mp4"}));
  EXPECT_EQ(first.version, 1) << "the file pick prefers";
  const std::string model = quor::json::write(uw_model(first).root()).value_or("");
  EXPECT_TRUE(model.ends_with(R"("versions":["F.720p.mp4","F.1080p.mp4"],"version":1})")) << model;

  uw_watch other;
  // The fourth query member is the version index, as text. Asking for 0 starts a second job,
  // because the job kept for the default file plays another file.
  ASSERT_TRUE(uw_build({"tt0111161", "", "", "0", ""}, other, "", 0).ok());
  EXPECT_EQ(other.version, 0);
  EXPECT_EQ(other.files.files.at(static_cast<std::size_t>(other.picked)).name, "F.720p.mp4");
  EXPECT_EQ(jobs, 2);
  // The default request still reuses the first job, and still lists the versions.
  const uw_watch again = build("");
  EXPECT_EQ(again.job_id, "j1");
  EXPECT_EQ(again.version, 1);
  EXPECT_EQ(again.versions.size(), 2u);
  // An index outside the list is the default file.
  uw_watch outside;
  ASSERT_TRUE(uw_build({"tt0111161", "", "", "7", ""}, outside, "", 0).ok());
  EXPECT_EQ(outside.version, 1);
}
