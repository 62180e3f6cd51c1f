// /home and /avail when the upstream misbehaves, through dravel-server against the upstream
// test server: each fault is injected, the answers while it lasts are checked, then it is
// cleared and the next answers must be right again. A fault must never outlive itself in
// the cache.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/unique_fd.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

namespace json = quor::json;
namespace fs = std::filesystem;
using quor::test::UpstreamAnswer;
using quor::test::UpstreamRequest;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* PASSWORD = "open sesame";
constexpr const char* PAGE = "/api/AAA/GetHomePage";
constexpr const char* BASICS = "/api/AAA/GetMovieBasics";

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Waits up to `limit` for `done` to hold.
template <typename F>
bool eventually(F done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return true;
}

class HomeFaults : public ::testing::Test {
 public:
  void SetUp() override {
    fs::create_directories(dir / "cache");
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data/identity.json") << R"({"userId":"u-1","email":"owner@example.com","name":"Owner"})";
    up.on(PAGE, {.body = quor::test::read_fixture("homepage.json")});
    quor::test::serve_fake_basics(up);
  }
  void TearDown() override { server.reset(); }

  // Starts the route server with the common settings and `extra`.
  void start(std::vector<std::string> extra = {}) {
    std::vector<std::string> settings = {"QUOR_AUTH=password",
                                         std::string("QUOR_PASSWORD=") + PASSWORD,
                                         "QUOR_CACHE_DIR=" + cache(),
                                         "QUOR_DATA_DIR=" + dir.path() + "/data",
                                         "QUOR_DPIMDB_URL=" + up.url(),
                                         "no_proxy=127.0.0.1",
                                         "QUOR_HOME_TTL=100"};
    settings.insert(settings.end(), extra.begin(), extra.end());
    server = std::make_unique<quor::test::RouteServer>(QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api", settings);
  }

  quor::test::HttpResult get(const std::string& target) {
    return quor::test::http_request(server->port(), "GET", target, {{"X-Quor-Password", PASSWORD}});
  }
  std::string cache() const { return dir.path() + "/cache"; }
  std::string model_path(int profile = 0) const { return cache() + "/home-v1-" + std::to_string(profile) + ".json"; }

  // The stats of a /home answer, which must be a 200 with a model.
  static json::Doc answer_doc(const quor::test::HttpResult& reply) {
    EXPECT_EQ(reply.status, 200) << reply.body.substr(0, 300);
    auto doc = json::Doc::parse(reply.body);
    if (!doc) ADD_FAILURE() << "not JSON: " << reply.body.substr(0, 300);
    return doc ? std::move(*doc) : json::Doc();
  }
  static bool has(const json::Value& obj, const char* name) { return obj.IsObject() && obj.HasMember(name); }

  quor::test::TempDir dir{"quor-home-faults"};
  quor::test::UpstreamServer up;
  std::unique_ptr<quor::test::RouteServer> server;
};

// Sixteen requests for a model nobody has built yet make one build: one home page call
// and one call per distinct basics chunk, and all of them get the same model.
TEST_F(HomeFaults, ColdRequestsAtOnceMakeOneBuild) {
  up.on_call(PAGE, [](const UpstreamRequest&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));  // every request arrives meanwhile
    return UpstreamAnswer{.body = quor::test::read_fixture("homepage.json")};
  });
  start();
  std::vector<std::future<quor::test::HttpResult>> replies;
  for (int i = 0; i < 16; ++i) replies.push_back(std::async(std::launch::async, [&] { return get("/home"); }));
  std::vector<int> shelves;
  for (auto& r : replies) {
    const auto doc = answer_doc(r.get());
    if (has(doc.root(), "stats")) shelves.push_back(doc.root()["stats"]["shelves"].GetInt());
  }
  EXPECT_EQ(shelves, std::vector<int>(16, 23));
  EXPECT_EQ(up.count(PAGE), 1u);
  std::vector<std::string> chunks;
  for (const auto& r : up.requests())
    if (r.path == BASICS) chunks.push_back(r.query);
  const std::size_t all = chunks.size();
  std::sort(chunks.begin(), chunks.end());
  chunks.erase(std::unique(chunks.begin(), chunks.end()), chunks.end());
  EXPECT_EQ(all, chunks.size()) << "a basics chunk was asked for twice";
}

// With the basics failing, the model is answered but marked degraded and kept only for a
// moment; once the basics are back the next build has every title.
TEST_F(HomeFaults, DegradedModelIsMarkedAndShortLived) {
  up.on(BASICS, {.status = 500, .body = "{}"});
  start({"QUOR_HOME_DEGRADED_TTL=1"});
  const auto during = answer_doc(get("/home"));
  ASSERT_TRUE(has(during.root(), "stats"));
  const json::Value& stats = during.root()["stats"];
  ASSERT_TRUE(has(stats, "degraded"));
  EXPECT_TRUE(stats["degraded"].GetBool());
  EXPECT_NE(json::as_view(stats["degradedReason"]).find("500"), std::string_view::npos);

  quor::test::serve_fake_basics(up);  // the fault clears
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto after = answer_doc(get("/home"));
  ASSERT_TRUE(has(after.root(), "stats"));
  EXPECT_FALSE(has(after.root()["stats"], "degraded"));
  EXPECT_FALSE(has(after.root(), "stale"));
  EXPECT_GT(after.root()["stats"]["basicsFetched"].GetInt(), 0);
}

// A home page without any titles gives an empty model: not kept as the real one either.
TEST_F(HomeFaults, EmptyModelIsNotKeptAsFresh) {
  up.on(PAGE, {.body = R"({"List":[]})"}, 1);
  start({"QUOR_HOME_DEGRADED_TTL=1"});
  const auto during = answer_doc(get("/home"));
  ASSERT_TRUE(has(during.root(), "stats"));
  EXPECT_TRUE(has(during.root()["stats"], "degraded"));

  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const auto after = answer_doc(get("/home"));
  ASSERT_TRUE(has(after.root(), "stats"));
  EXPECT_EQ(after.root()["stats"]["shelves"].GetInt(), 23);
  EXPECT_EQ(up.count(PAGE), 2u);
}

// A 200 home page that is not JSON (or cut short) is not stored: the next request after
// the upstream recovers gets the model.
TEST_F(HomeFaults, GarbagePageIsNotCached) {
  const std::string page = quor::test::read_fixture("homepage.json");
  for (const std::string& garbage : {std::string("<html>busy</html>"), page.substr(0, page.size() / 2)}) {
    SCOPED_TRACE(garbage.substr(0, 20));
    fs::remove(model_path());
    fs::remove(cache() + "/homepage-0.json");
    up.on(PAGE, {.body = garbage}, 1);
    if (!server) start();
    const auto during = get("/home");
    EXPECT_EQ(during.status, 502) << during.body.substr(0, 200);
    EXPECT_FALSE(fs::exists(cache() + "/homepage-0.json"));
    const auto after = answer_doc(get("/home"));
    ASSERT_TRUE(has(after.root(), "stats"));
    EXPECT_EQ(after.root()["stats"]["shelves"].GetInt(), 23);
  }
}

// A reply over the size cap is not taken: a clear 502 while it lasts, the model once the
// upstream is back to normal.
TEST_F(HomeFaults, OversizedReplyIsRefusedWithAClearMessage) {
  std::string huge = R"({"List":[],"Padding":")" + std::string(300000, 'x') + R"("})";
  up.on(PAGE, {.body = huge}, 1);
  start({"QUOR_UPSTREAM_MAX_BYTES=200000"});
  const auto during = get("/home");
  EXPECT_EQ(during.status, 502);
  EXPECT_EQ(
      during.body,
      R"j({"ok":false,"error":"upstream","message":"dpimdb GetHomePage failed (reply larger than 200000 bytes)"})j");
  const auto after = answer_doc(get("/home"));
  ASSERT_TRUE(has(after.root(), "stats"));
  EXPECT_EQ(after.root()["stats"]["shelves"].GetInt(), 23);
}

// A model over the model cap is neither answered nor kept, and neither is the page it came
// from: with the cap raised, the next request builds from a new page.
TEST_F(HomeFaults, OversizedModelIsNotKept) {
  start({"QUOR_MODEL_MAX_BYTES=1000"});
  const auto during = get("/home");
  EXPECT_EQ(during.status, 502);
  EXPECT_EQ(during.body, R"({"ok":false,"error":"upstream","message":"home model larger than 1000 bytes"})");
  EXPECT_FALSE(fs::exists(model_path()));
  EXPECT_FALSE(fs::exists(cache() + "/homepage-0.json"));
}

// An upstream that sends its reply a couple of bytes at a time is given up on once the
// whole time limit has passed, not when it finally finishes.
TEST_F(HomeFaults, TricklingUpstreamIsBoundedAsAWhole) {
  UniqueFd listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  ASSERT_TRUE(listener);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener.get(), 16), 0);
  ASSERT_EQ(::getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::atomic<bool> stop{false};
  std::thread trickler([&] {
    std::vector<std::thread> clients;
    while (!stop) {
      pollfd p{listener.get(), POLLIN, 0};
      if (::poll(&p, 1, 100) <= 0) continue;
      UniqueFd c(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!c) continue;
      clients.emplace_back([&stop, fd = std::move(c)] {
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n";
        if (::send(fd.get(), head.data(), head.size(), MSG_NOSIGNAL) < 0) return;
        for (int i = 0; i < 200 && !stop; ++i) {
          if (::send(fd.get(), " ", 1, MSG_NOSIGNAL) < 0) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
      });
    }
    for (auto& t : clients) t.join();
  });
  start({"QUOR_DPIMDB_URL=http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), "QUOR_TIMEOUT=2",
         "QUOR_ROUTE_BUDGET=10"});
  const auto started = Clock::now();
  const auto reply = get("/avail");
  const double took = seconds_since(started);
  stop = true;
  trickler.join();
  EXPECT_EQ(reply.status, 502) << reply.body;
  EXPECT_LT(took, 6.0);
}

// A slow upstream fails the route within its budget, well before the web front stops
// waiting for the API (and the route server's own limit), and frees its slot.
TEST_F(HomeFaults, SlowUpstreamEndsWithinTheRouteBudget) {
  up.on(PAGE, {.body = "{}", .delay = std::chrono::seconds(25)});
  start({"QUOR_ROUTE_BUDGET=2"});
  const auto started = Clock::now();
  const auto reply = get("/home");
  const double took = seconds_since(started);
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.body, R"j({"ok":false,"error":"upstream","message":"dpimdb GetHomePage failed (timed out)"})j");
  EXPECT_LT(took, 5.0);
  EXPECT_EQ(get("/api/ping").status, 200);
}

// The processes that run the home route with this test's cache directory.
std::vector<pid_t> home_route_processes(const std::string& cache_dir) {
  std::vector<pid_t> found;
  const std::string exe = fs::canonical(QUOR_BIN_DIR "/api/home").string();
  const std::string marker = "QUOR_CACHE_DIR=" + cache_dir;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code ec;
    if (fs::read_symlink(entry.path() / "exe", ec).string() != exe || ec) continue;
    std::ifstream in(entry.path() / "environ", std::ios::binary);
    const std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (env.find(marker + '\0') != std::string::npos) found.push_back(static_cast<pid_t>(std::stoi(name)));
  }
  return found;
}

// Answers /home from a stale model while the refresh behind it waits on a slow upstream;
// false when no refresh could be seen running.
bool refresh_waiting_on_the_upstream(HomeFaults& t, const std::string& refresh_seconds) {
  t.up.on(PAGE, {.body = "{}", .delay = std::chrono::seconds(20)});
  t.start({"QUOR_ROUTE_BUDGET=30", "QUOR_HOME_REFRESH_SECONDS=" + refresh_seconds});
  quor::test::put_sealed(t.model_path(), R"({"ok":true,"heroes":[],"shelves":[],"marker":"old"})");
  quor::test::set_age(t.model_path(), 150);
  if (t.get("/home").status != 200) return false;
  return eventually([&] { return !home_route_processes(t.cache()).empty(); }, std::chrono::seconds(5));
}

// The refresh behind a stale answer does not outlive the route server that started it.
TEST_F(HomeFaults, RefreshChildDiesWithTheServer) {
  ASSERT_TRUE(refresh_waiting_on_the_upstream(*this, "30")) << "no refresh running";
  server.reset();
  EXPECT_TRUE(eventually([&] { return home_route_processes(cache()).empty(); }, std::chrono::seconds(3)))
      << "the refresh outlived its server";
}

// The refresh ends at its deadline even while the server runs on.
TEST_F(HomeFaults, RefreshChildEndsAtItsDeadline) {
  ASSERT_TRUE(refresh_waiting_on_the_upstream(*this, "2")) << "no refresh running";
  EXPECT_TRUE(eventually([&] { return home_route_processes(cache()).empty(); }, std::chrono::seconds(5)))
      << "the refresh ran past its deadline";
}

// An expired model with the upstream down is answered, marked stale, rather than a 502;
// once the upstream is back the model is new.
TEST_F(HomeFaults, ExpiredModelIsAnsweredStaleWhileTheUpstreamIsDown) {
  up.on(PAGE, {.status = 503, .body = "{}"});
  start();
  quor::test::put_sealed(model_path(), R"({"ok":true,"heroes":[],"shelves":[],"marker":"old"})");
  quor::test::set_age(model_path(), 500);
  const auto during = get("/home");
  EXPECT_EQ(during.status, 200);
  EXPECT_EQ(during.body, R"({"ok":true,"heroes":[],"shelves":[],"marker":"old","stale":true,"continue":[]})");

  up.on(PAGE, {.body = quor::test::read_fixture("homepage.json")});
  quor::test::set_age(model_path(), 500);  // whatever the refresh behind did
  ASSERT_TRUE(
      eventually([&] { return get("/home").body.find("\"marker\"") == std::string::npos; }, std::chrono::seconds(10)));
}

// /avail answers 502 when the upstream fails and nothing was kept; sets from an older
// fetch are answered, marked stale; once the upstream is back the sets are fresh.
TEST_F(HomeFaults, AvailFailsClosedAndFallsBackToOldSets) {
  up.on(PAGE, {.status = 500, .body = "{}"});
  start();
  const auto failed = get("/avail");
  EXPECT_EQ(failed.status, 502);
  EXPECT_EQ(failed.body, R"j({"ok":false,"error":"upstream","message":"dpimdb GetHomePage failed (status 500)"})j");
  EXPECT_FALSE(fs::exists(cache() + "/avail-v1-0.json"));

  quor::test::put_sealed(cache() + "/avail-v1-0.json",
                         R"({"generated":1700000000,"dravequor":["tt0000001"],"highspeed":[]})");
  quor::test::set_age(cache() + "/avail-v1-0.json", 10000);
  const auto stale = get("/avail");
  EXPECT_EQ(stale.status, 200);
  EXPECT_EQ(stale.body,
            R"({"ok":true,"generated":"2023-11-14T22:13:20Z","generatedEpoch":1700000000,"dravequor":["tt0000001"],)"
            R"("highspeed":[],"stale":true})");

  up.on(PAGE, {.body = quor::test::read_fixture("homepage.json")});
  const auto back = answer_doc(get("/avail"));
  EXPECT_FALSE(has(back.root(), "stale"));
  ASSERT_TRUE(has(back.root(), "dravequor"));
  EXPECT_EQ(back.root()["dravequor"].Size(), 80u);
}

// A kept file cut short, grown or with one bit flipped is never served, not even when what
// is left still reads as JSON: the model is built again and a kept upstream reply is asked
// for again, and the answer is the right one.
TEST_F(HomeFaults, DamagedKeptFilesAreMadeAgainNotServed) {
  start();
  const std::string first_home = get("/home").body;
  const auto first_avail = answer_doc(get("/avail"));
  ASSERT_EQ(first_home.find("\"ut"), std::string::npos);
  std::string basics_file;  // one kept chunk of basics replies
  for (const auto& e : fs::directory_iterator(cache()))
    if (e.path().filename().string().starts_with("basics-")) basics_file = e.path().string();
  ASSERT_FALSE(basics_file.empty());

  enum class Kind { model, page, basics, avail };
  const struct {
    Kind kind;
    std::string path;
  } files[] = {{Kind::model, model_path()},
               {Kind::page, cache() + "/homepage-0.json"},
               {Kind::basics, basics_file},
               {Kind::avail, cache() + "/avail-v1-0.json"}};
  enum class Damage { cut, grown, flipped };
  for (const auto& f : files) {
    for (const Damage d : {Damage::cut, Damage::grown, Damage::flipped}) {
      SCOPED_TRACE(f.path + (d == Damage::cut ? " cut short" : d == Damage::grown ? " grown" : " with a bit flipped"));
      std::string text = quor_read_file(f.path).value_or("");
      ASSERT_TRUE(quor_unseal(text)) << "the file was not made again";
      if (d == Damage::cut) text.resize(text.size() - 10);
      if (d == Damage::grown) text += ' ';                            // still one JSON text
      if (d == Damage::flipped) text[text.find("\"tt") + 1] ^= 0x01;  // a title id "tt..." becomes "ut..."
      std::ofstream(f.path, std::ios::binary | std::ios::trunc) << text;
      if (f.kind == Kind::page || f.kind == Kind::basics) fs::remove(model_path());  // built from them
      const std::size_t pages = up.count(PAGE), basics = up.count(BASICS);

      if (f.kind == Kind::avail) {
        const auto again = answer_doc(get("/avail"));
        ASSERT_TRUE(has(again.root(), "dravequor"));
        EXPECT_TRUE(again.root()["dravequor"] == first_avail.root()["dravequor"]);
      } else {
        const auto reply = get("/home");
        const auto again = answer_doc(reply);
        ASSERT_TRUE(has(again.root(), "stats"));
        EXPECT_EQ(again.root()["stats"]["shelves"].GetInt(), 23);
        EXPECT_EQ(reply.body.find("\"ut"), std::string::npos);
      }
      EXPECT_EQ(up.count(PAGE), pages + (f.kind == Kind::page || f.kind == Kind::avail ? 1 : 0));
      EXPECT_EQ(up.count(BASICS), basics + (f.kind == Kind::basics ? 1 : 0));
    }
  }
}

// Profiles outside 0-64 are refused before they make cache files of their own, and the
// cache is held to its size cap, oldest files first.
TEST_F(HomeFaults, CacheStaysWithinItsCap) {
  const std::string filler(100000, 'x');
  for (int i = 0; i < 40; ++i) {
    const std::string path = cache() + "/c-filler" + std::to_string(i) + ".json";
    std::ofstream(path) << filler;
    quor::test::set_age(path, 10000 - i);  // filler0 is the oldest
  }
  start({"QUOR_CACHE_MAX_BYTES=3000000"});
  ASSERT_EQ(get("/home?profile=65").status, 400);
  ASSERT_EQ(get("/home").status, 200);
  EXPECT_TRUE(fs::exists(model_path(0)));
  EXPECT_FALSE(fs::exists(model_path(65)));
  long long total = 0;
  for (const auto& e : fs::directory_iterator(cache()))
    if (e.is_regular_file() && e.path().filename().string()[0] != '.') total += static_cast<long long>(e.file_size());
  EXPECT_LE(total, 3000000);
  EXPECT_FALSE(fs::exists(cache() + "/c-filler0.json"));
  EXPECT_TRUE(fs::exists(cache() + "/c-filler39.json"));
}

}  // namespace
