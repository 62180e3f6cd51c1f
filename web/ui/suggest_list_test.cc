/*
 * Draws suggestion lists from JSON models and compares the names shown, in order, with the
 * expected ones. The cases cover the limits, the order of titles and people, entries to skip and
 * models of the wrong shape. A separate test pins the API path.
 */
#include "web/ui/suggest_list.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"

using namespace quor::web;

namespace {

// The fragment is bare list items, so it is wrapped in a list before it is parsed.
std::vector<std::string> names(std::string_view json) {
  const auto draw = [](sbuf& sb, const quor::json::Value& root) { quor_suggest_list(sb, &root); };
  return HtmlProbe("<ul>" + quor::test::render_json(json, draw) + "</ul>")
      .texts("//li[@role='option']/span[@class='sg-name']");
}

// A JSON array of n titles, T1 to Tn, with distinct ids from tt7100001 up.
std::string titles(int n) {
  std::string out = "[";
  for (int i = 1; i <= n; ++i)
    out += std::string(i > 1 ? "," : "") + R"({"imDbId":"tt)" + std::to_string(7100000 + i) + R"(","title":"T)" +
           std::to_string(i) + R"("})";
  return out + "]";
}

}  // namespace

// At most eight options: titles first, up to two people after them; entries without an
// address or a name are left out.
TEST(SuggestList, TitlesThenPeopleAtMostEight) {
  WebEnv env;
  const std::string two_people = R"([{"name":"P1","imdb":"nm1"},{"name":"P2","id":7},{"name":"P3","imdb":"nm3"}])";
  // P2 has just a numeric id and still counts, so P3 falls to the limit of two people.
  const struct {
    std::string model;
    std::vector<std::string> shown;
  } cases[] = {
      {R"({"titles":)" + titles(10) + "}", {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"}},
      {R"({"titles":)" + titles(10) + R"(,"people":)" + two_people + "}",
       {"T1", "T2", "T3", "T4", "T5", "T6", "P1", "P2"}},
      {R"({"titles":)" + titles(1) + R"(,"people":)" + two_people + "}", {"T1", "P1", "P2"}},
      {R"({"titles":[{"imDbId":"tt1","title":""},{"title":"No id"},7,{"imDbId":"tt2","title":"Kept"}],
           "people":[{"name":"Nobody"},{"name":"","imdb":"nm1"}]})",
       {"Kept"}},
      {R"({"titles":{"imDbId":"tt1"},"people":"x"})", {}},
      {R"([])", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(names(c.model), c.shown) << c.model;
}

// Encoding "&" as %26 keeps it inside "q"; left bare it would start a new parameter.
TEST(SuggestList, ApiPathEncodesTheQuery) { EXPECT_EQ(suggest_api_path("a b/&c"), "/search?q=a%20b%2F%26c&limit=8"); }
