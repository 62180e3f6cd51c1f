/*
 * Runs ApiIdSet against a real HTTP server on a loopback port. The fixture serves one fixed answer
 * at "/ids" and counts the requests, so the tests can check the contents as well as how often the
 * API was asked.
 */
#include "web/core/api_id_set.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "tests/support/web_env.h"

namespace quor::web {

namespace {

// The reader given to the sets: a wrong shape gives an empty set, and entries that are not strings
// are skipped.
std::set<std::string> ids_of(const quor::json::Value& answer) {
  std::set<std::string> out;
  if (const auto* ids = answer.IsObject() ? quor::json::get(answer, "ids") : nullptr; ids && ids->IsArray())
    for (const auto& id : ids->GetArray())
      if (id.IsString()) out.emplace(quor::json::as_view(id));
  return out;
}

class ApiIdSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/ids", [this](const httplib::Request&, httplib::Response& res) {
      ++asked_;
      res.set_content(R"({"ids":["tt2","tt1"]})", "application/json");
    });
    // Binding comes before the thread starts, so the port is known for QUOR_API_URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
    env_.set("QUOR_API_URL", "http://127.0.0.1:" + std::to_string(port_)).set("QUOR_AUTH", "none");
  }
  void TearDown() override {
    // Makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }

  WebEnv env_;
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic because the server's threads raise it while the test reads it.
  std::atomic<int> asked_ = 0;
};

TEST_F(ApiIdSetTest, IsEmptyUntilLoadedAndAsksTheApiOnce) {
  ApiIdSet set("/ids", ids_of);
  EXPECT_FALSE(set.has("tt1"));
  EXPECT_EQ(set.joined(), "");
  set.load();
  set.load();
  EXPECT_EQ(asked_, 1);
  EXPECT_TRUE(set.has("tt1"));
  EXPECT_TRUE(set.has("tt2"));
  EXPECT_FALSE(set.has("tt3"));
  // Sorted, though the server sends tt2 first.
  EXPECT_EQ(set.joined(), "tt1,tt2,");
}

TEST_F(ApiIdSetTest, MarksChangeTheLoadedSet) {
  ApiIdSet set("/ids", ids_of);
  set.load();
  set.mark("tt3", true);
  set.mark("tt1", false);
  set.mark("absent", false);
  EXPECT_EQ(set.joined(), "tt2,tt3,");
  set.load();  // a second load does not undo the marks
  EXPECT_EQ(set.joined(), "tt2,tt3,");
}

TEST_F(ApiIdSetTest, AFailedAnswerLeavesItEmpty) {
  // No handler is registered for this path, so the server answers 404.
  ApiIdSet set("/missing", ids_of);
  set.load();
  EXPECT_EQ(set.joined(), "");
}

}  // namespace

}  // namespace quor::web
