// /home and /avail through dravel-server: refused without the password, built on the first
// call, served from the stored files afterwards without asking upstream, and a stale home
// model answered at once and rebuilt behind the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "api/catalog/home.h"
#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"
#include "tests/support/route_server.h"

using namespace quor::api;

namespace json = quor::json;
using quor::test::UpstreamAnswer;
using quor::test::UpstreamRequest;

namespace {

constexpr const char* PASSWORD = "open sesame";
const std::vector<std::pair<std::string, std::string>> SIGNED_IN = {{"X-Quor-Password", PASSWORD}};

// Holds upstream answers back until released; released at the latest when it goes away,
// so the upstream test server never waits on it while shutting down.
class Gate {
 public:
  ~Gate() { open(); }
  void open() {
    {
      std::lock_guard lock(mu_);
      open_ = true;
    }
    cv_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mu_);
    cv_.wait_for(lock, std::chrono::seconds(30), [&] { return open_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool open_ = false;
};

std::string model_path(const quor::test::TempDir& dir, int profile) {
  return dir.path() + "/cache/home-v1-" + std::to_string(profile) + ".json";
}

class HomeRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir / "cache");
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data/identity.json") << R"({"userId":"u-1","email":"owner@example.com","name":"Owner"})";
    up.on("/api/AAA/GetHomePage", {.body = quor::test::read_fixture("homepage.json")});
    quor::test::serve_fake_basics(up);
  }

  quor::test::HttpResult get(const std::string& target, bool signed_in = true) {
    return quor::test::http_request(server.port(), "GET", target, signed_in ? SIGNED_IN : decltype(SIGNED_IN){});
  }
  std::size_t page_requests() const { return up.count("/api/AAA/GetHomePage"); }

  quor::test::TempDir dir{"quor-home-routes"};
  quor::test::UpstreamServer up;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();  // goes before `up`
  quor::test::RouteServer server{QUOR_BIN_DIR "/dravel-server", QUOR_BIN_DIR "/api",
                                 {"QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + PASSWORD,
                                  "QUOR_CACHE_DIR=" + dir.path() + "/cache", "QUOR_DATA_DIR=" + dir.path() + "/data",
                                  "QUOR_DPIMDB_URL=" + up.url(), "no_proxy=127.0.0.1", "QUOR_HOME_TTL=100"}};
};

TEST_F(HomeRoutes, RefusedWithoutThePassword) {
  for (const char* target : {"/home", "/avail"}) {
    const auto reply = get(target, false);
    EXPECT_EQ(reply.status, 401) << target;
    EXPECT_EQ(reply.body,
              R"({"ok":false,"error":"unauthorized","message":"a valid X-Quor-Password header or quor_pw cookie is required"})");
  }
  EXPECT_TRUE(up.requests().empty());
}

TEST_F(HomeRoutes, HomeIsBuiltOnceThenServedFromTheModelFile) {
  const auto first = get("/home?cap=12");
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(first.header("Content-Type"), "application/json; charset=utf-8");
  auto model = json::Doc::parse(first.body);
  ASSERT_TRUE(model);
  const json::Value& m = model->root();
  EXPECT_EQ(json::as_view((m.MemberEnd() - 1)->name), "continue");
  EXPECT_TRUE(m["continue"].IsArray());
  EXPECT_EQ(json::as_view(m["user"]), "owner@example.com");
  EXPECT_EQ(json::as_view(m["name"]), "Owner");
  EXPECT_EQ(m["shelves"][0]["shown"].GetInt(), 12);
  EXPECT_EQ(m["stats"]["shelves"].GetInt(), 23);
  // Every answer lists the visitor's continue shelf in the store; the model itself is built once.
  const auto model_requests = [&] { return up.requests().size() - up.count("/api/KeyValue/StartsWith"); };
  const std::size_t requests = model_requests();
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_GT(requests, 1u);  // and the basics
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 0)));

  const auto second = get("/home?cap=30");  // served as stored, whatever the cap
  EXPECT_EQ(second.status, 200);
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(model_requests(), requests);
}

TEST_F(HomeRoutes, ProfileNamesTheUpstreamRequestAndTheFile) {
  ASSERT_EQ(get("/home?profile=2").status, 200);
  EXPECT_NE(up.requests().at(0).target.find("profileId=2&language=en-US"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(model_path(dir, 2)));
}

TEST_F(HomeRoutes, BuildFailureAnswers502) {
  up.on("/api/AAA/GetHomePage", {.status = 500});
  const auto reply = get("/home");
  EXPECT_EQ(reply.status, 502);
  EXPECT_EQ(reply.body, R"j({"ok":false,"error":"upstream","message":"dpimdb GetHomePage failed (status 500)"})j");
}

TEST_F(HomeRoutes, StaleModelIsAnsweredAtOnceAndRebuiltBehind) {
  const std::string path = model_path(dir, 0);
  std::ofstream(path) << R"({"ok":true,"marker":"old"})";
  quor::test::set_age(path, 150);
  std::shared_ptr<Gate> held = gate;
  up.on_call("/api/AAA/GetHomePage", [held](const UpstreamRequest&) {
    held->wait();
    return UpstreamAnswer{.body = quor::test::read_fixture("homepage.json")};
  });

  // The answer arrives while the rebuild still waits for the home page.
  const auto reply = get("/home");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, R"({"ok":true,"marker":"old","stale":true,"continue":[]})");
  EXPECT_EQ(*quor_read_file(path), R"({"ok":true,"marker":"old"})");

  gate->open();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::optional<json::Doc> rebuilt;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto text = quor_read_file(path); text && text->find("\"marker\"") == std::string::npos) {
      rebuilt = json::Doc::parse(*text);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(rebuilt) << "the model file was not rebuilt";
  EXPECT_EQ(rebuilt->root()["stats"]["shelves"].GetInt(), 23);
  EXPECT_EQ(page_requests(), 1u);
  EXPECT_EQ(get("/home").body.find("\"marker\""), std::string::npos);  // the new model is served
}

TEST_F(HomeRoutes, AvailIsFetchedOnceThenServedFromItsFile) {
  const auto first = get("/avail");
  ASSERT_EQ(first.status, 200) << first.body;
  auto doc = json::Doc::parse(first.body);
  ASSERT_TRUE(doc);
  std::vector<std::string> names;
  for (auto it = doc->root().MemberBegin(); it != doc->root().MemberEnd(); ++it)
    names.emplace_back(json::as_view(it->name));
  EXPECT_EQ(names, (std::vector<std::string>{"ok", "generated", "generatedEpoch", "dravequor", "highspeed"}));
  EXPECT_EQ(doc->root()["dravequor"].Size(), 80u);
  EXPECT_EQ(doc->root()["highspeed"].Size(), 60u);
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/cache/avail-v1.json"));

  const auto second = get("/avail");
  EXPECT_EQ(second.body, first.body);
  EXPECT_EQ(page_requests(), 1u);
}

}  // namespace
