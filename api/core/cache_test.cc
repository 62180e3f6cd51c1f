#include "api/core/cache.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "api/core/files.h"
#include "api/core/text.h"
#include "tests/support/route_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/sealed_fixture.h"
#include "tests/support/test_cache_dir.h"
#include "tests/support/upstream_server.h"

namespace quor::api {

namespace fs = std::filesystem;
using quor::test::put_sealed;
using quor::test::unsealed;

namespace {

void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Sets the modification time `seconds_ago` before `now` (negative: in the future).
void stamp(const std::string& path, std::time_t now, long long seconds_ago) {
  const timespec times[2] = {{now - seconds_ago, 0}, {now - seconds_ago, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Seconds of the precise wall clock, the one file ages are measured against.
std::time_t wall_now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// Every test starts with an empty cache directory.
class Cache : public ::testing::Test {
 protected:
  Cache() { quor::test::test_cache_dir(); }  // before anything else resolves the directory
  static const std::string& dir() { return quor::test::test_cache_dir(); }
  void SetUp() override { quor::test::empty_test_cache_dir(); }
  std::string file(const std::string& name) const { return dir() + "/" + name; }
};

TEST_F(Cache, FreshnessFollowsAgeAndLimit) {
  struct Case {
    long long age;
    int limit;
    bool fresh;
  } cases[] = {{10, 10, true}, {10, 11, true}, {10, 9, false},  {0, 1, true},
               {0, 0, false},  {0, -1, false}, {-5, 100, false}};
  const std::string path = file("f");
  put_sealed(path, "x");
  for (const auto& c : cases) {
    // Retry when the clock ticks into the next second between stamping and reading.
    for (;;) {
      const std::time_t now = wall_now();
      stamp(path, now, c.age);
      const auto read = quor_cache_read(path, c.limit);
      const auto age = quor_file_age(path);
      if (wall_now() != now) continue;
      EXPECT_EQ(age, c.age);
      EXPECT_EQ(read.has_value(), c.fresh) << "age " << c.age << " limit " << c.limit;
      break;
    }
  }
  EXPECT_FALSE(quor_file_age(file("missing")).has_value());
  EXPECT_FALSE(quor_cache_read(file("missing"), 100).has_value());
}

// A file just written is never from the future: file time stamps may be finer than the
// coarse clock behind time(), so near a second's turn a fresh file once read as age -1
// and was fetched again.
TEST_F(Cache, AFileJustWrittenIsFresh) {
  const std::string path = file("now");
  int stale = 0;
  for (int i = 0; i < 5000; ++i) {
    put_sealed(path, "x");
    if (!quor_cache_read(path, 60)) ++stale;
  }
  EXPECT_EQ(stale, 0);
}

TEST_F(Cache, WriteReplacesTheFileOwnerOnlyAndLeavesNoTemporary) {
  const std::string path = file("c-x.json");
  ASSERT_EQ(quor_write_file_atomic(path, "old contents"), 0);
  ASSERT_EQ(quor_write_file_atomic(path, "new"), 0);
  EXPECT_EQ(unsealed(path), "new");
  EXPECT_EQ(quor_read_file(path), quor_seal("new"));
  EXPECT_EQ(names_in(dir()), std::set<std::string>{"c-x.json"});
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Cache, EmptyWriteCreatesAFileOfEmptyContents) {
  EXPECT_EQ(quor_write_file_atomic(file("empty"), ""), 0);
  EXPECT_EQ(unsealed(file("empty")), "");
  EXPECT_EQ(quor_cache_read(file("empty"), 60), "");
}

TEST_F(Cache, FailedWritesLeaveNothingBehind) {
  EXPECT_EQ(quor_write_file_atomic(file("no/such/dir/f"), "x"), -1);
  // The temporary name "<path>.tmp<pid>" must stay below 260 bytes.
  const std::size_t room = 260 - (dir().size() + 1) - std::string(".tmp").size() - std::to_string(::getpid()).size();
  const std::string too_long(room, 'n'), just_fits(room - 1, 'n');
  EXPECT_EQ(quor_write_file_atomic(file(too_long), "x"), -1);
  EXPECT_EQ(quor_write_file_atomic(file(just_fits), "x"), 0);
  // A directory in the way makes the rename fail; the temporary file goes.
  fs::create_directory(file("taken"));
  EXPECT_EQ(quor_write_file_atomic(file("taken"), "x"), -1);
  EXPECT_EQ(names_in(dir()), (std::set<std::string>{"taken", just_fits}));
}

TEST_F(Cache, ThreadsWritingDifferentOrTheSamePathsAllSucceed) {
  std::vector<std::thread> threads;
  std::vector<int> failures(12, 0);
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0-7 each own a file; threads 8-11 share one.
      const std::string path = t < 8 ? file("own-" + std::to_string(t)) : file("shared");
      const std::string text(1000 * (t + 1), static_cast<char>('a' + t));
      for (int i = 0; i < 100; ++i) failures[t] += quor_write_file_atomic(path, text) != 0;
    });
  }
  for (auto& t : threads) t.join();
  for (int t = 0; t < 12; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
  for (int t = 0; t < 8; ++t)
    EXPECT_EQ(unsealed(file("own-" + std::to_string(t))), std::string(1000 * (t + 1), 'a' + t));
  const auto shared = unsealed(file("shared"));
  ASSERT_TRUE(shared);
  const int t = shared->front() - 'a';
  EXPECT_EQ(*shared, std::string(1000 * (t + 1), 'a' + t));
  EXPECT_EQ(names_in(dir()).size(), 9u);  // no temporary file left
}

// Writers replace one file over and over with texts of different lengths while readers
// check that every read gives one writer's whole text.
TEST_F(Cache, ProcessesReplacingOneFileNeverShowAPartialOne) {
  const std::string path = file("contended.json");
  auto text_of = [](int writer) { return std::string(7919 * (writer + 1), static_cast<char>('a' + writer)); };
  ASSERT_EQ(quor_write_file_atomic(path, text_of(0)), 0);
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::vector<pid_t> children;
  for (int role = 0; role < 6; ++role) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid > 0) {
      children.push_back(pid);
      continue;
    }
    int bad = 0, done = 0;
    while (std::chrono::steady_clock::now() < until) {
      if (role < 3) {
        bad += quor_write_file_atomic(path, text_of(role)) != 0;
      } else {
        const auto got = unsealed(path);
        const int writer = got && !got->empty() ? got->front() - 'a' : -1;
        bad += writer < 0 || writer > 2 || *got != text_of(writer);
      }
      ++done;
    }
    ::_exit(bad == 0 && done > 0 ? 0 : 1);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << pid;
  }
  EXPECT_EQ(names_in(dir()), std::set<std::string>{"contended.json"});
}

TEST_F(Cache, PruneKeepsTheNewestOfAFamily) {
  const std::time_t now = std::time(nullptr);
  for (int i = 1; i <= 7; ++i) {
    put(file("s-" + std::to_string(i)), "x");
    stamp(file("s-" + std::to_string(i)), now, 10 * i);  // s-1 newest, s-7 oldest
  }
  for (const char* other : {".s-hidden", "t-other", "s-future"}) put(file(other), "x");
  stamp(file(".s-hidden"), now, 1000);
  stamp(file("t-other"), now, 1000);
  stamp(file("s-future"), now, -1000);
  fs::create_directory(file("s-dir"));
  quor_cache_prune(dir(), "s", 0);
  EXPECT_EQ(names_in(dir()).size(), 11u);
  quor_cache_prune(dir(), "s", 5);
  EXPECT_EQ(names_in(dir()),
            (std::set<std::string>{"s-1", "s-2", "s-3", "s-4", "s-5", ".s-hidden", "t-other", "s-future", "s-dir"}));
}

TEST_F(Cache, BytesCountRegularFilesOfTheTreeButNotHiddenOnes) {
  put(file("a"), "12345");
  fs::create_directories(file("sub/deeper"));
  put(file("sub/b"), "123");
  put(file("sub/deeper/c"), "1");
  put(file(".hidden"), "1234567890");
  fs::create_directory(file(".hid"));
  put(file(".hid/d"), "1234567890");
  const QuorCacheSize size = quor_cache_bytes(dir());
  EXPECT_EQ(size.bytes, 9);
  EXPECT_EQ(size.files, 3);
  EXPECT_EQ(quor_cache_bytes(file("missing")).files, 0);
}

TEST_F(Cache, FetchedRepliesAreNamedByPrefixAndKeyHash) {
  EXPECT_EQ(quor_cache_path("home", "k"), dir() + "/home-" + quor_hash_hex("k") + ".json");
}

class CacheFetch : public Cache {
 protected:
  void SetUp() override {
    Cache::SetUp();
    env.set("no_proxy", "127.0.0.1").set("QUOR_DPIMDB_URL", up.url()).unset("QUOR_CACHE_TTL");
  }
  quor::test::UpstreamServer up;
  ScopedEnv env;
  const std::string reply_file = quor_cache_path("c", "/api/x?id=1");
};

TEST_F(CacheFetch, FreshFileIsServedWithoutAskingUpstream) {
  up.on("/api/x", {.body = R"("first")"});
  const QuorCacheReply a = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
  EXPECT_FALSE(a.from_cache);
  EXPECT_EQ(a.body, R"("first")");
  EXPECT_EQ(unsealed(reply_file), R"("first")");
  up.on("/api/x", {.body = R"("second")"});
  const QuorCacheReply b = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
  EXPECT_TRUE(b.from_cache);
  EXPECT_EQ(b.status, 200);
  EXPECT_EQ(b.body, R"("first")");
  EXPECT_EQ(up.count("/api/x"), 1u);
}

TEST_F(CacheFetch, StaleFileIsRefetchedAndRewritten) {
  put_sealed(reply_file, "old");
  stamp(reply_file, std::time(nullptr), 120);
  up.on("/api/x", {.body = R"("new")"});
  const QuorCacheReply r = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
  EXPECT_FALSE(r.from_cache);
  EXPECT_EQ(r.body, R"("new")");
  EXPECT_EQ(unsealed(reply_file), R"("new")");
}

TEST_F(CacheFetch, LimitSettingIsReadAndZeroFetchesEveryTimeButStillWrites) {
  up.on("/api/x", {.body = R"("one")"}, 1);
  up.on("/api/x", {.body = R"("two")"});
  env.set("QUOR_TEST_TTL", "0");
  const QuorCacheFetch fetch{.path = "/api/x?id=1", .limit_setting = "QUOR_TEST_TTL", .limit_default = 600};
  EXPECT_EQ(quor_cache_fetch(fetch).body, R"("one")");
  EXPECT_EQ(quor_cache_fetch(fetch).body, R"("two")");
  EXPECT_EQ(up.count("/api/x"), 2u);
  EXPECT_EQ(unsealed(reply_file), R"("two")");
  env.set("QUOR_TEST_TTL", "600");
  EXPECT_TRUE(quor_cache_fetch(fetch).from_cache);
}

TEST_F(CacheFetch, OnlyStoredFetchesOfANonEmpty200AreWritten) {
  up.on("/api/x", {.body = R"("body")"});
  up.on("/api/missing", {.status = 404, .body = "nope"});
  up.on("/api/empty", {.body = ""});
  const QuorCacheReply unstored = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60, .store = false});
  EXPECT_EQ(unstored.body, R"("body")");
  const QuorCacheReply missing = quor_cache_fetch({.path = "/api/missing", .limit_default = 60});
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "nope");
  EXPECT_EQ(quor_cache_fetch({.path = "/api/empty", .limit_default = 60}).status, 200);
  EXPECT_TRUE(names_in(dir()).empty());
}

// A reply of another shape than its reader needs is the service's failure: a 502, never
// kept; a kept file of the wrong shape is not served either.
TEST_F(CacheFetch, RepliesOfTheWrongShapeAre502AndNotKept) {
  struct Case {
    QuorShape shape;
    std::string body;
    bool fits;
  } cases[] = {{QuorShape::object, "{}", true},          {QuorShape::object, "[1]", false},
               {QuorShape::array, "[]", true},           {QuorShape::array, R"({"a":1})", false},
               {QuorShape::objects, R"([{},{}])", true}, {QuorShape::objects, R"({"a":1})", true},
               {QuorShape::objects, R"([{},1])", false}, {QuorShape::objects, "\"x\"", false}};
  for (const Case& c : cases) {
    std::filesystem::remove(reply_file);
    up.reset();
    up.on("/api/x", {.body = c.body});
    const QuorCacheReply r = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60, .shape = c.shape});
    EXPECT_EQ(r.status, c.fits ? 200 : 502) << c.body;
    EXPECT_EQ(std::filesystem::exists(reply_file), c.fits) << c.body;
    EXPECT_EQ(quor_shape_ok(c.body, c.shape), c.fits) << c.body;
  }
  put_sealed(reply_file, "[1]");
  up.on("/api/x", {.body = "{}"});
  const QuorCacheReply r = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60, .shape = QuorShape::object});
  EXPECT_FALSE(r.from_cache);
  EXPECT_EQ(r.body, "{}");
}

// A 200 that is not one whole JSON text (an HTML error page, a reply cut short, bad
// UTF-8) is handed back but never stored: the next fetch asks upstream again.
TEST_F(CacheFetch, RepliesThatAreNotJsonAreNotStored) {
  for (const std::string garbage : {"<html>busy</html>", "{\"List\":[1,2", "{} {}"}) {
    up.reset();
    up.on("/api/x", {.body = garbage}, 1);
    up.on("/api/x", {.body = "[1]"});
    const QuorCacheReply bad = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
    EXPECT_EQ(bad.status, 200) << garbage;
    EXPECT_EQ(bad.body, garbage);
    EXPECT_FALSE(std::filesystem::exists(reply_file)) << garbage;
    const QuorCacheReply good = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
    EXPECT_FALSE(good.from_cache);
    EXPECT_EQ(good.body, "[1]");
    EXPECT_EQ(unsealed(reply_file), "[1]");
    std::filesystem::remove(reply_file);
  }
}

// A kept reply cut short, grown, damaged or not sealed is not served: the read finds
// nothing and removes the file, and a fetch asks upstream again and keeps the new reply.
TEST_F(CacheFetch, DamagedKeptRepliesAreRemovedAndFetchedAgain) {
  const auto damages = quor::test::damaged_files(R"({"kept":"reply"})");
  up.on("/api/x", {.body = R"({"fresh":"reply"})"});
  for (const auto& d : damages) {
    put(reply_file, d.text);
    EXPECT_FALSE(quor_cache_read(reply_file, 60)) << d.what;
    EXPECT_FALSE(fs::exists(reply_file)) << d.what;
    put(reply_file, d.text);
    const QuorCacheReply r = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
    EXPECT_FALSE(r.from_cache) << d.what;
    EXPECT_EQ(r.body, R"({"fresh":"reply"})") << d.what;
    EXPECT_EQ(unsealed(reply_file), R"({"fresh":"reply"})") << d.what;
  }
  EXPECT_EQ(up.count("/api/x"), damages.size());
}

// The cache directory is held to its cap by deleting its oldest files first; hidden files
// (locks, the trim stamp) and other directories' files are not touched.
TEST_F(Cache, TrimDeletesTheOldestUntilThreeQuartersOfTheCap) {
  for (int i = 0; i < 10; ++i) {
    const std::string path = dir() + "/f" + std::to_string(i);
    put(path, std::string(100, 'x'));
    stamp(path, std::time(nullptr), 1000 - i);  // f0 is the oldest
  }
  put(dir() + "/.lock", std::string(500, 'x'));
  EXPECT_EQ(quor_cache_trim(dir(), 2000), 0);  // within the cap: nothing happens
  EXPECT_EQ(quor_cache_trim(dir(), 800), 4);   // 1000 bytes down to 600
  for (int i = 0; i < 10; ++i) EXPECT_EQ(std::filesystem::exists(dir() + "/f" + std::to_string(i)), i >= 4) << i;
  EXPECT_TRUE(std::filesystem::exists(dir() + "/.lock"));
}

// The cap holds for the whole cache directory: the web front's kept models and pages in
// web-models/ count and go, oldest first, like the API's own files.
TEST_F(Cache, TrimCoversTheSubdirectoriesToo) {
  std::filesystem::create_directories(dir() + "/web-models");
  for (int i = 0; i < 10; ++i) {
    const std::string path = dir() + (i % 2 ? "/web-models/m" : "/f") + std::to_string(i);
    put(path, std::string(100, 'x'));
    stamp(path, std::time(nullptr), 1000 - i);  // 0 is the oldest
  }
  put(dir() + "/web-models/x.json.tmp77", std::string(500, 'x'));  // a write in progress
  EXPECT_EQ(quor_cache_bytes(dir()).bytes, 1500);
  EXPECT_EQ(quor_cache_trim(dir(), 800), 4);  // 1000 bytes down to 600
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(std::filesystem::exists(dir() + (i % 2 ? "/web-models/m" : "/f") + std::to_string(i)), i >= 4) << i;
  EXPECT_TRUE(std::filesystem::exists(dir() + "/web-models/x.json.tmp77"));
}

TEST_F(CacheFetch, KeyAndPrefixNameTheFile) {
  up.on("/api/x", {.body = R"("keyed")"});
  quor_cache_fetch({.path = "/api/x?id=1&noise=2", .key = "title-1", .limit_default = 60, .prefix = "det"});
  EXPECT_EQ(unsealed(quor_cache_path("det", "title-1")), R"("keyed")");
}

TEST_F(CacheFetch, UpstreamFailureWritesNothing) {
  env.set("QUOR_DPIMDB_URL", "http://127.0.0.1:" + std::to_string(quor::test::free_port()));
  const QuorCacheReply r = quor_cache_fetch({.path = "/api/x?id=1", .limit_default = 60});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.body.has_value());
  EXPECT_TRUE(names_in(dir()).empty());
}

// A route that answers from the cache must not pay for loading libcurl. The check runs in
// a freshly started copy of this test program, where nothing else has loaded it.
TEST_F(Cache, FreshHitDoesNotLoadLibcurl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ScopedEnv env;
        env.set("QUOR_DPIMDB_URL", "http://127.0.0.1:1");
        quor_write_file_atomic(quor_cache_path("c", "/api/y"), "cached");
        const QuorCacheReply r = quor_cache_fetch({.path = "/api/y", .limit_default = 60});
        const bool loaded = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD) != nullptr;
        std::exit(r.from_cache && r.body == "cached" && !loaded ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace quor::api
