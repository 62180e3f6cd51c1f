// The web front as a visitor meets it: dravel-server runs the web routes on a free port,
// and the API is either an in-process stand-in answering the home model or a second
// dravel-server over the API routes.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "common/json.h"
#include "common/password_token.h"
#include "tests/server/server_process.h"
#include "tests/support/html_probe.h"
#include "tests/support/route_server.h"
#include "tests/support/temp_dir.h"
#include "tests/support/throttle_seed.h"
#include "tests/support/upstream_server.h"
#include "tests/web/home_fixture.h"

namespace {

using quor::test::http_request;
using quor::test::RouteServer;
using quor::test::UpstreamServer;

// The space matters: in a form body it has to be sent as "correct+horse", so each good sign-in
// also checks that the server decodes the plus sign.
constexpr const char* kPassword = "correct horse";

std::string web_dir() { return QUOR_BIN_DIR "/web"; }
std::string server_bin() { return QUOR_BIN_DIR "/dravel-server"; }

// The settings of a web daemon; its cache and data files go under `files`.
std::vector<std::string> web_settings(const std::string& api_url, const std::string& files) {
  // Every daemon started with these settings shares kPassword, so a token minted in the test with
  // that password passes its gate. Tests also reach into files + "/data" to damage the signed-out
  // list and to add failed guesses, so that path must stay in step with them.
  return {"SERVER_ROUTE_PREFIX=/",
          "SERVER_QUERY_STRING=raw",
          "QUOR_AUTH=password",
          std::string("QUOR_PASSWORD=") + kPassword,
          "QUOR_API_URL=" + api_url,
          "QUOR_CACHE_DIR=" + files + "/cache",
          "QUOR_DATA_DIR=" + files + "/data"};
}

// The token in a Set-Cookie line for quor_pw; "" when there is none.
std::string token_of(const std::string& set_cookie) {
  if (!set_cookie.starts_with("quor_pw=")) return {};
  // The 8 is the length of "quor_pw=". For "quor_pw=abc; Path=/" the semicolon is at 11, which
  // leaves three characters, "abc". Without a semicolon the count is huge and substr stops at the
  // end of the text.
  return set_cookie.substr(8, set_cookie.find(';') - 8);
}

class WebRoutes : public ::testing::Test {
 protected:
  // The order counts: the model needs the API's address for its pictures, and the daemon needs
  // that address in its settings, so it starts last. Options not set here keep their defaults, 6
  // heroes and 10 featured titles among them, and the tests below count on those numbers.
  void SetUp() override {
    HomeFixtureOptions o;
    o.image_base = api_.url();
    o.shelves = 3;
    o.cards = 4;
    model_ = make_home_model(o);
    api_.on("/home", {.body = model_});
    api_.on("/api/ping", {.body = R"({"ok":true})"});
    web_ = std::make_unique<RouteServer>(server_bin(), web_dir(), web_settings(api_.url(), files_.path()));
  }

  // An empty cookie sends no Cookie header at all, which is how the tests play a visitor who is
  // not signed in.
  quor::test::HttpResult get(const std::string& target, const std::string& cookie = "") {
    std::vector<std::pair<std::string, std::string>> headers;
    if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
    return http_request(web_->port(), "GET", target, headers);
  }
  // The form as a browser posts it from the sign-in page: with this site as its Origin.
  quor::test::HttpResult sign_in(const std::string& password, const std::string& next, std::string origin = "") {
    // An empty origin stands for this site's own, so this helper cannot leave the header out; a
    // test that needs a post without Origin builds the request itself.
    if (origin.empty()) origin = own_origin();
    std::vector<std::pair<std::string, std::string>> headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                                                                {"Origin", origin}};
    // Both values go into the body as they are, so callers pass them already form-encoded, such as
    // "%2Fspecimen" for "/specimen".
    return http_request(web_->port(), "POST", "/login", headers, "next=" + next + "&password=" + password);
  }
  // Usable only once SetUp has started the daemon, as the port is known from then on.
  std::string own_origin() const { return "http://127.0.0.1:" + std::to_string(web_->port()); }

  quor::test::TempDir files_;
  UpstreamServer api_;
  std::string model_;
  // Declared last so that it is destroyed first: the daemon goes before the API it calls and the
  // directory it writes to.
  std::unique_ptr<RouteServer> web_;
};

}  // namespace

TEST_F(WebRoutes, RefusedVisitorsGoToTheSignInPageWithTheEncodedPath) {
  // The whole target, query included, must come back as one value of next. Its own percent sign is
  // encoded again, so "%20" turns into "%2520"; without that, the & would end next early and x=1
  // would be lost.
  const auto home = get("/?list=a%20b&x=1");
  EXPECT_EQ(home.status, 302);
  // The test client decodes Location headers, so the exact text is read from the page's link.
  EXPECT_EQ(HtmlProbe(home.body).attr("//a", "href"), "/login?next=%2F%3Flist%3Da%2520b%26x%3D1");
  EXPECT_EQ(api_.count("/home"), 0u) << "no API call for a refused visitor";

  // A caller that asks for JSON gets a 401 with a body it can parse instead of a redirect to an
  // HTML form.
  const auto json = get("/?format=json");
  EXPECT_EQ(json.status, 401);
  EXPECT_EQ(json.body, "{\"ok\":false,\"error\":\"unauthorized\",\"message\":\"Sign in first.\"}\n");

  // The form holds the path decoded once, ready to be posted back as the hidden next field.
  const auto form = get("/login?next=%2Fspecimen");
  EXPECT_EQ(form.status, 200);
  const HtmlProbe page(form.body);
  EXPECT_EQ(page.attr("//input[@name='next']", "value"), "/specimen");
}

TEST_F(WebRoutes, SignInSetsAnHttpOnlyTokenCookieAndLandsOnThePageAsked) {
  // A wrong password sets no cookie and shows the form again with next still filled in, so a
  // second try still lands on the page first asked for.
  const auto wrong = sign_in("guess", "%2Fspecimen");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.header("Set-Cookie"), "");
  EXPECT_EQ(HtmlProbe(wrong.body).count("//div[@class='login-err']"), 1);
  EXPECT_EQ(HtmlProbe(wrong.body).attr("//input[@name='next']", "value"), "/specimen");

  const auto right = sign_in("correct+horse", "%2Fspecimen");
  EXPECT_EQ(right.status, 302);
  EXPECT_EQ(right.header("Location"), "/specimen");
  const std::string cookie = right.header("Set-Cookie");
  const std::string token = token_of(cookie);
  EXPECT_TRUE(quor_password_token_valid(token, kPassword, std::time(nullptr))) << cookie;
  // The whole line is compared, so a lost or reordered attribute fails too. Max-Age is 30 days in
  // seconds: 30 * 86400 = 2592000.
  EXPECT_EQ(cookie, "quor_pw=" + token + "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax");
  EXPECT_EQ(cookie.find("correct"), std::string::npos) << "the cookie never holds the password";

  const auto home = get("/", "quor_pw=" + token);
  EXPECT_EQ(home.status, 200);
  const HtmlProbe page(home.body);
  EXPECT_EQ(page.count("//section[@class='hero-slide']"), 6);
  // Three shelves of four cards plus the ten featured titles make 22. Hero and continue cards are
  // not part of this count, so changing the shelf options in SetUp changes the sum.
  EXPECT_EQ(page.count("//div[@class='shelf-row poster']/a[@class='quor-card poster']"), 3 * 4 + 10);
  const auto sent = api_.requests();
  ASSERT_FALSE(sent.empty());
  // The last recorded request is the one the home page just caused; the API needs the same token
  // because it checks the credential for itself.
  EXPECT_EQ(sent.back().header("Cookie"), "quor_pw=" + token) << "the credential is forwarded to the API";

  const auto json = get("/?format=json", "quor_pw=" + token);
  EXPECT_EQ(json.status, 200);
  EXPECT_EQ(json.body, model_) << "the API's model unchanged";
}

TEST_F(WebRoutes, SignInIsNoOpenRedirect) {
  // Decoded, these are "//evil.example", a full https address, "/\evil.example", which browsers
  // read like two slashes, and a name with no leading slash. The password is right each time, so
  // the sign-in still succeeds; only the target is replaced by "/".
  for (const char* next : {"%2F%2Fevil.example", "https%3A%2F%2Fevil.example", "%2F%5Cevil.example", "evil"}) {
    const auto answer = sign_in("correct+horse", next);
    EXPECT_EQ(answer.status, 302) << next;
    EXPECT_EQ(answer.header("Location"), "/") << next;
  }
}

TEST_F(WebRoutes, SignOutIsAPostThatEndsTheTokenForGood) {
  const std::string token = token_of(sign_in("correct+horse", "%2F").header("Set-Cookie"));
  // Stops here if the sign-in gave no token, since the checks below would then run with an empty
  // cookie and say nothing about signing out.
  ASSERT_FALSE(token.empty());
  const auto offer = get("/logout", "quor_pw=" + token);
  EXPECT_EQ(offer.status, 200) << "GET only offers the button";
  EXPECT_EQ(HtmlProbe(offer.body).attr("//form[@action='/logout']", "method"), "post");
  EXPECT_EQ(get("/", "quor_pw=" + token).status, 200) << "still signed in after a GET";

  // The cookie is valid and only the Origin is wrong, so the 403 can come from nothing else. The
  // request after it shows that the refusal left the token working.
  const auto foreign = http_request(web_->port(), "POST", "/logout",
                                    {{"Cookie", "quor_pw=" + token}, {"Origin", "http://evil.example"}});
  EXPECT_EQ(foreign.status, 403) << "another site cannot sign the visitor out";
  EXPECT_EQ(get("/", "quor_pw=" + token).status, 200);

  const auto answer =
      http_request(web_->port(), "POST", "/logout", {{"Cookie", "quor_pw=" + token}, {"Origin", own_origin()}});
  EXPECT_EQ(answer.status, 302);
  EXPECT_EQ(answer.header("Location"), "/login");
  // An empty value with Max-Age=0 makes the browser drop the cookie. Path has to match the one set
  // at sign-in, or the browser would keep the old cookie beside it.
  EXPECT_EQ(answer.header("Set-Cookie"), "quor_pw=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax");
  // Sends the old token again on purpose: deleting the cookie is up to the browser, so the server
  // must remember the token as ended.
  const auto after = get("/", "quor_pw=" + token);
  EXPECT_EQ(after.status, 302) << "the old cookie no longer passes, even if a browser kept it";
  EXPECT_TRUE(after.header("Location").starts_with("/login?next="));
}

// A signed-out list cut short on disk is found and begun afresh: the tokens from before it
// are refused (it may have named any of them), and a new sign-in passes on every page,
// rather than each page looping back to the sign-in page for good.
TEST_F(WebRoutes, ADamagedSignedOutListCostsOneSignInNotEveryPage) {
  // Dated five seconds back, so it is older than the damage however fast the test runs. It is
  // never signed out itself, which makes its later refusal an effect of the damage alone.
  const std::string old = quor_password_token_at(kPassword, std::time(nullptr) - 5, "00000000000000aa");
  ASSERT_EQ(get("/", "quor_pw=" + old).status, 200);
  // This second visitor signs out so that the list file exists; resize_file below throws when
  // there is no file to cut.
  const std::string leaving = token_of(sign_in("correct+horse", "%2F").header("Set-Cookie"));
  ASSERT_EQ(http_request(web_->port(), "POST", "/logout", {{"Cookie", "quor_pw=" + leaving}, {"Origin", own_origin()}})
                .status,
            302);
  const std::string list = files_.path() + "/data/signed-out.idx";
  std::filesystem::resize_file(list, 100);

  // This request is the first to read the cut list. It has to move the file aside as ".damaged"
  // and refuse the token, though the same token passed a few lines earlier.
  EXPECT_EQ(get("/", "quor_pw=" + old).status, 302) << "from before the damage";
  EXPECT_TRUE(std::filesystem::exists(list + ".damaged"));
  // Tokens are refused up to the second the damage was found; the visitor signs in after it.
  while (std::time(nullptr) < quor_signed_out_since(list)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The wait above matters because a token made within the same second as the discovery would
  // still count as one from before it.
  const std::string fresh = token_of(sign_in("correct+horse", "%2F").header("Set-Cookie"));
  EXPECT_EQ(get("/", "quor_pw=" + fresh).status, 200) << "a new sign-in passes";
  // Asked twice, since the first page must not leave the list in a state that turns the visitor
  // away on the next one.
  EXPECT_EQ(get("/", "quor_pw=" + fresh).status, 200);
  // The entry naming this token may be lost with the old list, but its date alone keeps it out.
  EXPECT_EQ(get("/", "quor_pw=" + leaving).status, 302) << "signed out before the damage, still out";
}

// The password is right in every request here, so each 403 is about where the form came from.
// Origin decides when it is sent, and a Referer of this site is enough when it is not.
TEST_F(WebRoutes, SignInFromAnotherSiteIsRefused) {
  EXPECT_EQ(sign_in("correct+horse", "%2F", "http://evil.example").status, 403);
  const auto bare =
      http_request(web_->port(), "POST", "/login", {{"Content-Type", "application/x-www-form-urlencoded"}},
                   "next=%2F&password=correct+horse");
  EXPECT_EQ(bare.status, 403) << "neither Origin nor Referer: not a form of this site";
  const auto referred = http_request(
      web_->port(), "POST", "/login",
      {{"Content-Type", "application/x-www-form-urlencoded"}, {"Referer", own_origin() + "/login?next=%2F"}},
      "next=%2F&password=correct+horse");
  EXPECT_EQ(referred.status, 302) << "the Referer names this site";
  EXPECT_EQ(sign_in("correct+horse", "%2F", own_origin()).status, 302);
}

TEST_F(WebRoutes, WrongPasswordsAreThrottledPerAddress) {
  // Uses up the tries that are answered without a wait. Each must still be a plain 401; a 429 in
  // this loop would mean the limit starts too early.
  for (int i = 0; i < QUOR_THROTTLE_FREE; ++i) EXPECT_EQ(sign_in("guess", "%2F").status, 401) << "try " << i;
  // The first wait is a second; more failures make it long enough for any machine's pace.
  quor::test::add_failed_guesses(files_.path() + "/data", "127.0.0.1", 5);
  const auto held = sign_in("guess", "%2F");
  EXPECT_EQ(held.status, 429);
  EXPECT_FALSE(held.header("Retry-After").empty());
  // The right password gets the same 429, so during the wait an answer does not tell whether a
  // guess was correct.
  EXPECT_EQ(sign_in("correct+horse", "%2F").status, 429) << "the address waits, whatever it sends";
  // Guesses sent through the header count against the same address; with a counter of its own, the
  // header would offer a fresh set of tries.
  const auto header = http_request(web_->port(), "GET", "/?format=json", {{"X-Quor-Password", "guess"}});
  EXPECT_EQ(header.status, 429) << "the header is throttled with the same counter";
}

TEST_F(WebRoutes, MethodsARouteDoesNotTakeGet405) {
  // A valid cookie and this site's Origin go with each request below, so that neither the sign-in
  // redirect nor the 403 for foreign posts can answer before the method check.
  const std::string cookie = "quor_pw=" + quor_password_token(kPassword);
  // The Allow text is compared exactly, order included. The last row shows that the method is
  // judged before the path: an unknown page answers 405 to a PUT, while a GET of it gives 404.
  const struct {
    const char* method;
    const char* target;
    const char* allow;
  } cases[] = {
      {"PUT", "/login", "GET, HEAD, POST"},
      {"DELETE", "/login", "GET, HEAD, POST"},
      {"PATCH", "/settings", "GET, HEAD, POST"},
      {"PUT", "/", "GET, HEAD"},
      {"POST", "/", "GET, HEAD"},
      {"POST", "/title?id=tt0000001", "GET, HEAD"},
      {"DELETE", "/search?q=a", "GET, HEAD"},
      {"PUT", "/healthz", "GET, HEAD"},
      {"OPTIONS", "/browse", "GET, HEAD"},
      {"PUT", "/no/such/page", "GET, HEAD"},
  };
  for (const auto& c : cases) {
    const auto answer = http_request(
        web_->port(), c.method, c.target,
        {{"Cookie", cookie}, {"Content-Type", "application/x-www-form-urlencoded"}, {"Origin", own_origin()}},
        "password=correct+horse");
    EXPECT_EQ(answer.status, 405) << c.method << " " << c.target << "\n" << answer.body;
    EXPECT_EQ(answer.header("Allow"), c.allow) << c.method << " " << c.target;
  }
  // The refused methods must leave the route itself working for the two it takes.
  EXPECT_EQ(get("/login").status, 200);
  EXPECT_EQ(sign_in("correct+horse", "%2F").status, 302);
}

TEST_F(WebRoutes, UnknownPathsGetThe404Page) {
  // Sent without a cookie: an address that does not exist answers 404 directly and does not send
  // the visitor to sign in first.
  const auto page = get("/no/such/page");
  EXPECT_EQ(page.status, 404);
  EXPECT_EQ(HtmlProbe(page.body).attr("//div[@class='empty-code']", "data-code"), "404");
  const auto json = get("/no-such?format=json");
  EXPECT_EQ(json.status, 404);
  EXPECT_EQ(json.body, "{\"ok\":false,\"error\":\"not_found\",\"message\":\"There is no page at this address.\"}\n");
}

TEST_F(WebRoutes, EveryAnswerCarriesTheSecurityHeaders) {
  // Answers of the routes (pages, refusals, JSON errors) and of the server itself (a bad
  // request, a path that is no route).
  const struct {
    const char* what;
    // Holds the request line and headers without the closing blank line; the loop adds
    // "Connection: close" and that blank line to each.
    std::string request;
    int status;
    bool page;  // an HTML answer: its own policy, with frame-ancestors
  } cases[] = {
      {"404 page", "GET /no/such/page HTTP/1.1\r\nHost: x\r\n", 404, true},
      {"404 json", "GET /no-such?format=json HTTP/1.1\r\nHost: x\r\n", 404, false},
      {"sign-in redirect", "GET / HTTP/1.1\r\nHost: x\r\n", 302, true},
      {"401 json", "GET /?format=json HTTP/1.1\r\nHost: x\r\n", 401, false},
      {"502 page", "GET / HTTP/1.1\r\nHost: x\r\nCookie: quor_pw=" + quor_password_token(kPassword) + "\r\n", 502,
       true},
      {"server 400", "GET /a b HTTP/1.1\r\nHost: x\r\n", 400, false},
      {"server 404", "GET /.hidden HTTP/1.1\r\nHost: x\r\n", 404, false},
  };
  // Makes the signed-in request for "/" fail, which is what the row expecting a 502 page depends
  // on.
  api_.on("/home", {.status = 500, .body = "{}"});
  for (const auto& c : cases) {
    // Sent as raw bytes because one of the rows, "GET /a b", is malformed on purpose, and because
    // the header text is to be read exactly as it went out.
    const auto answer = server_test::raw_exchange(web_->port(), c.request + "Connection: close\r\n\r\n");
    // Keeps the line end of the last header, so a search for "\r\nName: value\r\n" finds a header
    // in any place, and a match in the body cannot count. With no blank line in the answer, npos +
    // 2 wraps to 1 and the status check fails.
    const std::string head = answer.substr(0, answer.find("\r\n\r\n") + 2);
    EXPECT_TRUE(head.starts_with("HTTP/1.1 " + std::to_string(c.status))) << c.what << "\n" << head;
    EXPECT_NE(head.find("\r\nX-Content-Type-Options: nosniff\r\n"), std::string::npos) << c.what << "\n" << head;
    EXPECT_NE(head.find("\r\nReferrer-Policy: same-origin\r\n"), std::string::npos) << c.what;
    if (c.page) {
      EXPECT_NE(head.find("frame-ancestors 'none'"), std::string::npos) << c.what << "\n" << head;
    }
  }
}

// The installable app's files answer anyone, without a cookie (a browser fetches the
// manifest and the worker without one), and say nothing of the visitor.
TEST_F(WebRoutes, TheAppFilesAnswerWithoutSignIn) {
  // The third member is a piece of the body that proves the right file came back, not just the
  // right type. For the icons it is the start of the PNG signature.
  const struct {
    const char* path;
    const char* type;
    const char* holds;
  } cases[] = {
      {"/manifest.webmanifest", "application/manifest+json", "\"display\":\"standalone\""},
      {"/sw.js", "text/javascript; charset=utf-8", "addEventListener('fetch'"},
      {"/offline", "text/html; charset=utf-8", "You are offline"},
      {"/icons/icon-192.png", "image/png", "\x89PNG"},
      {"/icons/icon-512.png", "image/png", "\x89PNG"},
      {"/icons/icon-maskable-512.png", "image/png", "\x89PNG"},
  };
  for (const auto& c : cases) {
    const auto answer = get(c.path);
    EXPECT_EQ(answer.status, 200) << c.path;
    EXPECT_EQ(answer.header("Content-Type"), c.type) << c.path;
    EXPECT_NE(answer.body.find(c.holds), std::string::npos) << c.path;
    // No cookie may be set here, as these files are the same for everyone and the worker may keep
    // them.
    EXPECT_EQ(answer.header("Set-Cookie"), "") << c.path;
    EXPECT_EQ(answer.header("X-Content-Type-Options"), "nosniff") << c.path;
  }
  EXPECT_EQ(api_.count("/home"), 0u) << "no API call for an app file";

  // The manifest names the icons, which are the sizes they say.
  const auto manifest = quor::json::Doc::parse(get("/manifest.webmanifest").body);
  ASSERT_TRUE(manifest);
  // A reference into the parsed document, so manifest has to stay alive as long as icons is used.
  const auto& icons = manifest->root()["icons"];
  ASSERT_EQ(icons.Size(), 3u);
  for (const auto& icon : icons.GetArray()) {
    const auto png = get(icon["src"].GetString()).body;
    // The two reads below reach byte 23, so a short or empty answer must stop the test before
    // them.
    ASSERT_GT(png.size(), 24u);
    // Reads four bytes, highest first, as PNG stores numbers: 0, 0, 0, 192 gives 192. The casts
    // keep a byte above 127 from turning negative. Width is at 16 and height at 20, after the
    // 8-byte signature and the length and name of the first chunk.
    const auto be32 = [&](std::size_t at) {
      return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
             (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    const std::string size = std::to_string(be32(16)) + "x" + std::to_string(be32(20));
    EXPECT_EQ(size, icon["sizes"].GetString()) << icon["src"].GetString();
  }
  EXPECT_EQ(std::string(manifest->root()["start_url"].GetString()), "/");
  // The maskable icon is looked up by position, so the order of icons in the manifest is part of
  // what this checks.
  EXPECT_EQ(std::string(icons[2]["purpose"].GetString()), "maskable");

  // Behind a prefix, every address in them carries it.
  const auto prefixed = http_request(web_->port(), "GET", "/sw.js", {{"X-Forwarded-Prefix", "/quor"}}).body;
  EXPECT_NE(prefixed.find("\"/quor/offline\""), std::string::npos) << prefixed.substr(0, 600);
  // The worker keeps only the shell's own files: never a page of the site.
  EXPECT_NE(prefixed.find("var SHELL = [\"/quor/offline\",\"/quor/manifest.webmanifest\",\"/quor/icons/icon-192.png\""),
            std::string::npos);

  // Every page names the manifest; the sign-in page too, for a visitor not yet signed in.
  const HtmlProbe login(get("/login").body);
  EXPECT_EQ(login.attr("//link[@rel='manifest']", "href"), "/manifest.webmanifest");
}

TEST_F(WebRoutes, HomePageReportsAFailingApi) {
  // Replaces the good answer given in SetUp, so the daemon reaches the API and gets an error back,
  // unlike the test further down where nothing listens.
  api_.on("/home", {.status = 500, .body = "{}"});
  const auto page = get("/", "quor_pw=" + quor_password_token(kPassword));
  // The API's 500 becomes a 502: the web front works, and the failure lies behind it. The retry
  // link leads back to the page that failed.
  EXPECT_EQ(page.status, 502);
  EXPECT_EQ(HtmlProbe(page.body).text("//div[@class='quor-empty']/h1"), "This page could not be loaded just now");
  EXPECT_EQ(HtmlProbe(page.body).text("//div[@class='quor-empty']/p"),
            "DRAVE+ could not give the home page just now. This is usually brief: try again in a moment.");
  EXPECT_EQ(HtmlProbe(page.body).attr("//a[.='Try again']", "href"), "/");
}

TEST_F(WebRoutes, SpecimenWithTheApiStandIn) {
  const std::string cookie = "quor_pw=" + quor_password_token(kPassword);
  // Sent without a cookie, and the count after it proves the description is made without asking
  // the API.
  const auto json = get("/specimen?format=json");
  EXPECT_EQ(json.status, 200) << "the JSON description needs no API and no sign-in";
  EXPECT_NE(json.body.find("\"auth\":\"password\""), std::string::npos);
  EXPECT_EQ(api_.count("/home"), 0u);

  const auto page = get("/specimen", cookie);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(api_.requests().back().target, "/home?cap=12");
  const HtmlProbe p(page.body);
  EXPECT_EQ(p.count("//section[@class='detail-hero']"), 1);
  EXPECT_EQ(p.count("//div[@class='sg-row']/*"), 6);
}

TEST(WebRoutesNoApi, SpecimenExplainsTheMissingApi) {
  // A port that nothing listens on, so the connection itself fails. The fixture is not used here
  // because its API would answer.
  const int closed = quor::test::free_port();
  const quor::test::TempDir files;
  RouteServer web(server_bin(), web_dir(), web_settings("http://127.0.0.1:" + std::to_string(closed), files.path()));
  // Signs in with the password header instead of a cookie, so no sign-in request is needed first.
  // The specimen page stays at 200 and explains the trouble in its text, while the home page below
  // reports the same trouble as a 502.
  const auto page = http_request(web.port(), "GET", "/specimen", {{"X-Quor-Password", kPassword}});
  EXPECT_EQ(page.status, 200);
  const HtmlProbe p(page.body);
  EXPECT_EQ(p.text("//div[@class='quor-empty']/h1"), "Specimen needs the API");
  EXPECT_EQ(p.text("//div[@class='quor-empty']/p"), "the DRAVE+ API did not answer");
  const auto home = http_request(web.port(), "GET", "/?format=json", {{"X-Quor-Password", kPassword}});
  EXPECT_EQ(home.status, 502);
  EXPECT_NE(home.body.find("\"error\":\"upstream\""), std::string::npos);
}

// Two real daemons: the web daemon asks the API daemon (the API routes behind the
// loopback whitelist) for the home model with the visitor's credential.
TEST(WebRoutesTwoDaemons, SpecimenAsksTheApiDaemon) {
  // Started before the web daemon, whose settings need its port. Both get the same password, so
  // the token forwarded by the web daemon is valid here too.
  RouteServer api(server_bin(), QUOR_BIN_DIR "/api",
                  {"SERVER_ROUTE_PREFIX=/", "SERVER_QUERY_STRING=raw", "SERVER_IP_WHITELIST=127.0.0.1",
                   "QUOR_AUTH=password", std::string("QUOR_PASSWORD=") + kPassword});
  const std::string api_url = "http://127.0.0.1:" + std::to_string(api.port());
  // Shows that the API daemon is up and lets this address in, so a failure further down is not a
  // matter of starting it.
  EXPECT_EQ(http_request(api.port(), "GET", "/api/ping").status, 200);
  const quor::test::TempDir files;
  RouteServer web(server_bin(), web_dir(), web_settings(api_url, files.path()));
  const auto page =
      http_request(web.port(), "GET", "/specimen", {{"Cookie", "quor_pw=" + quor_password_token(kPassword)}});
  EXPECT_EQ(page.status, 200);
  const HtmlProbe p(page.body);
  // The home route may be absent from the build. The API daemon then answers 404 itself, and the
  // page must name that status, which also proves that the call reached it.
  if (!std::filesystem::exists(QUOR_BIN_DIR "/api/home")) {
    EXPECT_EQ(p.text("//div[@class='quor-empty']/p"),
              "the API answered HTTP 404 \xE2\x80\x94 the /home fixture could not be parsed");
  } else {
    // With the home route in place the answer depends on its upstream; it must come from
    // the API daemon either way.
    EXPECT_NE(p.text("//div[@class='quor-empty']/p"), "the DRAVE+ API did not answer");
  }
}

// Suggestions while typing: the API's lean search answer as list options, for signed-in
// visitors only; an empty query asks nothing, and an API that fails gives no options.
TEST_F(WebRoutes, SuggestionsAreAFragmentOfOptionsFromTheLeanSearch) {
  const std::string cookie = "quor_pw=" + quor_password_token(kPassword);
  EXPECT_EQ(get("/suggest?q=wr").status, 302) << "behind the gate like every page";
  // The answer carries markup characters in the query and in a title, one film, one series and one
  // person, so a single request covers escaping and all three kinds of option.
  api_.on("/search", {.body = R"({"ok":true,"query":"wr <b>","total":12,
      "titles":[{"imDbId":"tt7100001","title":"Wrath & <Ruin>","year":1999,"tv":0},
                {"imDbId":"tt7200003","title":"Wren Street","year":2011,"tv":1}],
      "people":[{"name":"Wren Vellford","imdb":"nm7300001","id":4,"knownForDepartment":"Acting"}]})"});
  const auto answer = get("/suggest?q=wr%20%3Cb%3E", cookie);
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(answer.header("Content-Type"), "text/html; charset=utf-8");
  // Looks at the raw text, where "<Ruin>" must not appear as a tag. The probe below reads the same
  // name back with its brackets, so it was escaped and not dropped.
  EXPECT_EQ(answer.body.find("<Ruin>"), std::string::npos) << "names are escaped";
  // The answer is a run of bare list items, so it is wrapped in a list to be parsed as one
  // document.
  const HtmlProbe list("<ul>" + answer.body + "</ul>");
  EXPECT_EQ(list.texts("//li[@role='option']/span[@class='sg-name']"),
            (std::vector<std::string>{"Wrath & <Ruin>", "Wren Street", "Wren Vellford"}));
  // tv 0 reads as Movie and 1 as Series, each with its year; a person shows the department. Titles
  // come before people, as in the API's answer.
  EXPECT_EQ(list.texts("//li[@role='option']/span[@class='sg-meta']"),
            (std::vector<std::string>{"Movie \xC2\xB7 1999", "Series \xC2\xB7 2011", "Person \xC2\xB7 Acting"}));
  // The person's link uses the "nm" id from imdb and not the number in id.
  EXPECT_EQ(list.attrs("//li[@role='option']", "data-href"),
            (std::vector<std::string>{"/title?id=tt7100001", "/title?id=tt7200003", "/person?id=nm7300001"}));
  const auto sent = api_.requests();
  ASSERT_FALSE(sent.empty());
  // The query arrives decoded and is encoded again for the API, here to the same text, with a
  // limit of 8 added.
  EXPECT_EQ(sent.back().target, "/search?q=wr%20%3Cb%3E&limit=8");

  const std::size_t asked = api_.requests().size();
  // A missing query, an empty one and one of blanks only are treated alike: 200 with an empty
  // body.
  for (const char* target : {"/suggest", "/suggest?q=", "/suggest?q=%20%20"}) {
    const auto empty = get(target, cookie);
    EXPECT_EQ(empty.status, 200) << target;
    EXPECT_EQ(empty.body, "") << target;
  }
  EXPECT_EQ(api_.requests().size(), asked) << "an empty query asks the API nothing";
  api_.on("/search", {.status = 502, .body = R"({"ok":false,"error":"upstream","message":"x"})"});
  // A failing search is hidden from the visitor: the answer is the same empty 200 as for no query,
  // so typing goes on without an error.
  const auto failed = get("/suggest?q=wr", cookie);
  EXPECT_EQ(failed.status, 200);
  EXPECT_EQ(failed.body, "");
}
