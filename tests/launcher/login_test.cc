// dravel-quor login, whoami and logout against a sign-in service inside the test process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/json.h"
#include "tests/launcher/quor_process.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_token.h"
#include "tests/support/upstream_server.h"

namespace {

using namespace quor::test;

constexpr const char* kLogIn = "/api/User/LogIn";

class Login : public ::testing::Test {
 protected:
  std::vector<std::string> env(std::vector<std::string> more = {}) const {
    // Caller entries go first and the two fixture settings last. The child environment is built in
    // order and a later entry replaces an earlier one of the same name, so `more` cannot redirect
    // the data directory or the service.
    more.push_back("QUOR_DATA_DIR=" + dir_ / "data");
    more.push_back("QUOR_LOGIN_URL=" + service_.url() + kLogIn);
    return more;
  }
  // Without `input` the launcher reads /dev/null. With it, the text arrives through a pipe that is
  // then closed, so any further prompt meets end of file.
  QuorResult login(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) const {
    args.insert(args.begin(), "login");
    return run_quor({.args = std::move(args), .env = env(), .input = std::move(input)});
  }
  QuorResult command(const char* name, std::vector<std::string> more_env = {}) const {
    return run_quor({.args = {name}, .env = env(std::move(more_env))});
  }
  void answer(UpstreamAnswer a) { service_.on(kLogIn, std::move(a)); }
  std::string identity_path() const { return dir_ / "data/identity.json"; }
  // A file that cannot be opened gives none rather than empty text, so comparing two snapshots
  // also notices a file that was created or removed.
  std::optional<std::string> identity_text() const {
    std::ifstream f(identity_path());
    if (!f) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Problems come back as marker text instead of a crash, so a failed comparison shows whether the
  // file was not JSON or only lacked the member.
  std::string stored(const char* member) const {
    auto doc = quor::json::Doc::parse(identity_text().value_or(""));
    if (!doc) return "<not JSON>";
    return std::string(quor::json::get_str(doc->root(), member).value_or("<missing>"));
  }

  TempDir dir_{"launcher-login"};
  UpstreamServer service_;
};

TEST_F(Login, UserIdReplyIsStoredOwnerOnly) {
  // The reply carries both a userId and a token whose nameid claim is "other". Storing U-123 shows
  // that the reply's own member takes precedence over the claim.
  answer({.body = R"({"userId":"U-123","token":)"
                  "\"" +
                  token_with(R"({"nameid":"other"})") + "\"}"});
  // The password is p"w\1 once the C++ escapes are undone. It holds the two characters JSON must
  // escape, and the request body checked below has both escaped.
  const auto r = login({"--email", "me@example.com", "--password", "p\"w\\1"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Signed in as me@example.com\nUser ID:   U-123\nStored in: " + identity_path() +
                       " (0600, userId only -- no password)\n");
  EXPECT_EQ(r.err, "");

  struct stat st {};
  ASSERT_EQ(::stat(identity_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(stored("userId"), "U-123");
  EXPECT_EQ(stored("email"), "me@example.com");
  // The search uses the escaped spelling p\"w, because that is how a JSON file would hold the
  // password; the plain spelling would never match there.
  EXPECT_EQ(identity_text()->find("p\\\"w"), std::string::npos);

  const auto sent = service_.requests();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, kLogIn);
  EXPECT_EQ(sent[0].body, R"({"u":"me@example.com","p":"p\"w\\1"})");
  EXPECT_EQ(sent[0].header("User-Agent"), "dravel-quor/1.0");
  EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
  EXPECT_FALSE(sent[0].has_header("Expect"));
}

TEST_F(Login, PipedAnswersArePrompted) {
  answer({.body = R"({"userId":"U-7"})"});
  const auto r = login({}, "piped@example.com\r\nsecret\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // rfind with position 0 can match only at the start, so this is a prefix test. Piped input is
  // not echoed, so both prompts and the result share one line.
  EXPECT_EQ(r.out.rfind("DRAVE+ email: DRAVE+ password: Signed in as piped@example.com\n", 0), 0u) << r.out;
  ASSERT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(service_.requests()[0].body, R"({"u":"piped@example.com","p":"secret"})");
}

TEST_F(Login, UserIdFromTheTokenClaims) {
  struct row {
    std::string claims;
    std::string user_id;
  };
  // The rows fix the order of the claims: nameidentifier before nameid, and nameid before sub. The
  // last row has an id of 300 characters, of which the first 127 are kept.
  const row rows[] = {
      {R"({"nameid":"N-1","sub":"S-1"})", "N-1"},
      {R"({"sub":"S-2"})", "S-2"},
      {R"({"http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier":"NI-3","nameid":"N-3"})", "NI-3"},
      {R"({"nameid":")" + std::string(300, 'z') + "\"}", std::string(127, 'z')},
  };
  for (const auto& r : rows) {
    answer({.body = R"({"token":")" + token_with(r.claims) + "\"}"});
    const auto result = login({"--email", "t@x", "-P", "pw"});
    EXPECT_EQ(result.exit_code, 0) << r.claims << result.err;
    // The label in front and the newline behind pin the length: an uncut id of 300 z's also
    // contains 127 of them, but not between these two.
    EXPECT_NE(result.out.find("User ID:   " + r.user_id + "\n"), std::string::npos) << result.out;
    EXPECT_EQ(stored("userId"), r.user_id);
  }
}

TEST_F(Login, TerminalPasswordIsNotEchoed) {
  answer({.body = R"({"userId":"U-tty"})"});
  QuorProcess q({.args = {"login"}, .env = env(), .terminal = true});
  ASSERT_TRUE(q.wait_for_output("DRAVE+ email: ")) << q.out();
  q.type("tty@example.com\n");
  // The password may be typed only after its prompt shows. The test relies on echo being off by
  // then; text sent earlier could be echoed and would break the check for hunter2.
  ASSERT_TRUE(q.wait_for_output("DRAVE+ password: ")) << q.out();
  q.type("hunter2\n");
  EXPECT_EQ(q.wait_exit(), 0) << q.out();
  const std::string out = q.out();
  EXPECT_NE(out.find("DRAVE+ email: tty@example.com\r\n"), std::string::npos) << out;  // echoed
  // The line end follows the prompt directly, so not even masking characters stand in for the
  // password. The terminal turns each printed "\n" into "\r\n".
  EXPECT_NE(out.find("DRAVE+ password: \r\nSigned in as tty@example.com\r\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("hunter2"), std::string::npos) << out;
  ASSERT_EQ(service_.requests().size(), 1u);
  EXPECT_EQ(service_.requests()[0].body, R"({"u":"tty@example.com","p":"hunter2"})");
}

TEST_F(Login, RefusalsKeepTheStoredIdentity) {
  answer({.body = R"({"userId":"U-old"})"});
  ASSERT_EQ(login({"--email", "a@b", "-P", "pw"}).exit_code, 0);
  const auto before = identity_text();

  struct row {
    UpstreamAnswer reply;
    std::string err;
  };
  // Only the first reply has a usable message, which is shown with its JSON escapes undone. A
  // userId under status 500 does not count, an empty message falls back to the general text, and
  // the token's middle part holds a '+', which is outside the base64url alphabet.
  const row rows[] = {
      {{.status = 401, .body = R"({"message":"Wrong \"password\""})"},
       "dravel-quor login: Wrong \"password\" (HTTP 401)\n"},
      {{.status = 500, .body = R"({"userId":"U-x"})"}, "dravel-quor login: sign-in failed (HTTP 500)\n"},
      {{.body = R"({"message":""})"}, "dravel-quor login: sign-in failed (HTTP 200)\n"},
      {{.body = R"({"token":"a.eyJ+.c"})"}, "dravel-quor login: sign-in failed (HTTP 200)\n"},
      {{.body = "<html>not json</html>"}, "dravel-quor login: sign-in failed (HTTP 200)\n"},
  };
  for (const auto& r : rows) {
    answer(r.reply);
    const auto result = login({"--email", "a@b", "-P", "pw"});
    EXPECT_EQ(result.exit_code, 1) << r.err;
    EXPECT_EQ(result.err, r.err);
    EXPECT_EQ(result.out, "");
    // The whole text is compared, so a file that was removed, emptied or partly rewritten by a
    // refused login would show here as well.
    EXPECT_EQ(identity_text(), before);
  }
}

TEST_F(Login, UnreachableServiceIsReported) {
  const std::string url = "http://127.0.0.1:" + std::to_string(free_port()) + kLogIn;
  // The environment is spelled out because env() would append the fixture's own service address,
  // and that last entry would win over this one.
  const auto r = run_quor({.args = {"login", "--email", "a@b", "-P", "pw"},
                           .env = {"QUOR_DATA_DIR=" + dir_ / "data", "QUOR_LOGIN_URL=" + url}});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "dravel-quor login: could not reach " + url + "\n");
  EXPECT_FALSE(identity_text());
}

TEST_F(Login, MissingAnswersEndTheLogin) {
  // An empty --email counts as an answer and is not asked for again: a prompt would meet end of
  // file on /dev/null, which leaves standard error empty as the loop below shows.
  const auto empty = login({"--email", "", "-P", "pw"});
  EXPECT_EQ(empty.exit_code, 1);
  EXPECT_EQ(empty.err, "dravel-quor login: email and password are required\n");
  const auto no_password = login({"--email", "a@b"}, "\n");
  EXPECT_EQ(no_password.exit_code, 1);
  EXPECT_EQ(no_password.err, "dravel-quor login: email and password are required\n");
  // The first input ends at the email prompt and the second at the password prompt. End of file
  // ends the login silently, while an empty line, as above, gets the message.
  for (const char* input : {"", "only@email\n"}) {
    const auto eof = login({}, input);
    EXPECT_EQ(eof.exit_code, 1) << input;
    EXPECT_EQ(eof.err, "") << input;
  }
  EXPECT_TRUE(service_.requests().empty());
}

TEST_F(Login, AwkwardValuesStayValidJson) {
  // The escaped slash \/ is legal JSON for a plain slash, so the stored id is compared with "/"
  // while the quotes and the backslash must survive another round of escaping.
  answer({.body = R"({"userId":"id \"with\" quote \\ and \/ slash"})"});
  const auto r = login({"--email", "odd\"mail\\@x", "-P", "pw"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(stored("userId"), "id \"with\" quote \\ and / slash");
  EXPECT_EQ(stored("email"), "odd\"mail\\@x");
  const auto who = command("whoami");
  EXPECT_NE(who.out.find("User ID:        id \"with\" quote \\ and / slash\n"), std::string::npos) << who.out;
}

TEST_F(Login, WhoamiAndLogoutTwice) {
  const auto nobody = command("whoami");
  EXPECT_EQ(nobody.exit_code, 1);
  EXPECT_EQ(nobody.out, "Not signed in. Run 'dravel-quor login'.\n");

  answer({.body = R"({"userId":"U-5"})"});
  ASSERT_EQ(login({"--email", "five@x", "-P", "pw"}).exit_code, 0);
  const std::string shown = "DRAVE+ email: five@x\nUser ID:        U-5\nIdentity file:  " + identity_path() + "\n";
  const auto who = command("whoami");
  EXPECT_EQ(who.exit_code, 0);
  EXPECT_EQ(who.out, shown);
  // An override equal to the stored id changes nothing and gets no note; U-6 differs from U-5 and
  // adds the last line.
  EXPECT_EQ(command("whoami", {"QUOR_USER_ID=U-5"}).out, shown);
  EXPECT_EQ(command("whoami", {"QUOR_USER_ID=U-6"}).out,
            shown + "Note:           QUOR_USER_ID=U-6 overrides this file\n");

  const auto first = command("logout");
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.out, "Logged out. Removed " + identity_path() + "\n");
  const auto second = command("logout");
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, "Not signed in (no identity.json).\n");
}

TEST_F(Login, IdentityWrittenByAnotherProgramIsRead) {
  std::filesystem::create_directories(dir_ / "data");
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // whoami starts. The member is spelled UserId here, and the missing email is shown as (unknown).
  std::ofstream(identity_path()) << "{\n  \"UserId\": \"OTHER-1\"\n}\n";
  const auto who = command("whoami");
  EXPECT_EQ(who.exit_code, 0);
  EXPECT_EQ(who.out, "DRAVE+ email: (unknown)\nUser ID:        OTHER-1\nIdentity file:  " + identity_path() + "\n");
}

}  // namespace
