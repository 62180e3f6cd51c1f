// dravel-quor login against the demo's sign-in: the demo account signs in and its user id is
// stored; a wrong password is refused with the demo's message.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/demo/demo_json.h"
#include "tests/demo/demo_process.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/temp_dir.h"

namespace quor::test {
namespace {

// Runs the real command-line login as a child process against a demo server that each test starts
// for itself. login() points the sign-in URL at that server and the data directory at a fresh
// temporary one. The expected user id is read back from the demo's own info endpoint, so no id is
// fixed in the tests. A success is checked through the printed text and a second command, a
// refusal through its message and the missing identity file.
class DemoLogin : public ::testing::Test {
 protected:
  QuorResult login(const std::string& password) const {
    return run_quor({.args = {"login", "--email", "demo@dravel.test", "--password", password},
                     .env = {"no_proxy=127.0.0.1", "QUOR_DATA_DIR=" + dir_ / "data",
                             "QUOR_LOGIN_URL=" + demo_.url() + "/api/User/LogIn"}});
  }
  std::string demo_user_id() const {
    const auto info = json_ok(demo_.get("/_demo/info"));
    return str(*json::get(info.root(), "account"), "userId");
  }

  TempDir dir_{"demo-login"};
  DemoProcess demo_{{"--quiet"}};
};

TEST_F(DemoLogin, TheDemoAccountSignsInAndItsUserIdIsStored) {
  const auto r = login("demo");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Signed in as demo@dravel.test\nUser ID:   " + demo_user_id() +
                       "\nStored in: " + dir_ / "data/identity.json" + " (0600, userId only -- no password)\n");
  // whoami is given the data directory but no login URL, so the id it prints has to come from what
  // login stored.
  const auto whoami = run_quor({.args = {"whoami"}, .env = {"QUOR_DATA_DIR=" + dir_ / "data"}});
  EXPECT_EQ(whoami.exit_code, 0);
  EXPECT_NE(whoami.out.find("User ID:        " + demo_user_id() + "\n"), std::string::npos) << whoami.out;
}

TEST_F(DemoLogin, AWrongPasswordIsRefusedWithTheDemosMessage) {
  const auto r = login("not-the-password");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.starts_with("dravel-quor login: ")) << r.err;
  EXPECT_TRUE(r.err.ends_with(" (HTTP 401)\n")) << r.err;
  EXPECT_EQ(r.err.find("sign-in failed"), std::string::npos) << r.err;  // the demo says why
  EXPECT_FALSE(std::ifstream(dir_ / "data/identity.json").good());
}

}  // namespace
}  // namespace quor::test
