/*
 * Checks the My List content by rendering JSON fixtures and querying the HTML. The first test runs
 * one fixture through several sort parameters and compares card order, marked link and return
 * address; the second covers the empty, failed and single-title lists.
 */
#include "web/ui/mylist_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/parse_json.h"
#include "tests/support/web_env.h"

namespace quor::web {
namespace {

using quor::test::parse_json;

// Newest first as the API lists them; titles that sort differently.
constexpr const char* kItems = R"([{"imDbId":"tt3","title":"zebra"},{"imDbId":"tt1","title":"Apple"},
  {"imDbId":"tt2","title":"mango"},{"title":"no id"},{"imDbId":"tt4","title":"apple"}])";

// Null stands for a watchlist that failed to load. The parsed document stays alive through the
// rendering, which works on pointers into it, and the returned string no longer depends on it.
std::string content(const char* items, MyListSort sort) {
  sbuf sb;
  if (!items) {
    quor_mylist_content(sb, nullptr, sort);
    return sb.str();
  }
  const quor::json::Doc doc = parse_json(items);
  quor_mylist_content(sb, &doc.root(), sort);
  return sb.str();
}

TEST(MyListPage, SortsByAddingOrTitleAndEachCardHasItsRemoveForm) {
  WebEnv env;
  // The fixture has five entries but four ids are expected, as the one without an imDbId is
  // dropped. By title, "Apple" (tt1) and "apple" (tt4) tie when lowered and keep their listed
  // order, then come mango and zebra. An unknown parameter such as "other" must act like none at
  // all.
  const struct {
    std::string_view query;
    std::vector<std::string> ids;
    const char* current;
    const char* back;
  } cases[] = {
      {"", {"tt3", "tt1", "tt2", "tt4"}, "Recently added", "/watchlist"},
      {"added", {"tt3", "tt1", "tt2", "tt4"}, "Recently added", "/watchlist"},
      {"other", {"tt3", "tt1", "tt2", "tt4"}, "Recently added", "/watchlist"},
      {"title",
       {"tt1", "tt4", "tt2", "tt3"},
       "Title A\xE2\x80\x93Z",
       "/watchlist?sort=title"},  // ties keep the API order
  };
  for (const auto& c : cases) {
    const HtmlProbe p(content(kItems, mylist_sort_param(c.query)));
    EXPECT_EQ(p.attrs("//div[@id='mylist']//form[@class='quor-form wl-remove']/input[@name='id']", "value"), c.ids)
        << c.query;
    // Comparing the whole list also proves that no second link is marked as current.
    EXPECT_EQ(p.texts("//nav[@class='ml-sort']//a[@aria-current='page']"), std::vector<std::string>{c.current});
    EXPECT_EQ(p.attrs("//form[@class='quor-form wl-remove']/input[@name='back']", "value"),
              std::vector<std::string>(4, c.back));
    EXPECT_EQ(p.text("//p[@data-ml-count]"), "4 titles");
    EXPECT_EQ(p.count("//p[@data-ml-empty][@hidden]"), 1) << "kept for the script, hidden";
  }
  const HtmlProbe p(content(kItems, MyListSort::added));
  EXPECT_EQ(p.attr("(//form[@class='quor-form wl-remove'])[1]/button", "aria-label"), "Remove zebra from My List");
  // The form posts to the bare route; the order to come back to is only in the hidden back field.
  EXPECT_EQ(p.attr("(//form[@class='quor-form wl-remove'])[1]", "action"), "/watchlist");
}

TEST(MyListPage, EmptyAndFailedListsSaySo) {
  WebEnv env;
  // Sorting an empty list by title must still leave out the sort links and the grid, and show the
  // empty text unhidden.
  const HtmlProbe empty(content("[]", MyListSort::title));
  EXPECT_EQ(empty.text("//p[@data-ml-count]"), "0 titles");
  EXPECT_EQ(empty.count("//p[@data-ml-empty][not(@hidden)]"), 1);
  EXPECT_EQ(empty.count("//div[@id='mylist']"), 0);
  EXPECT_EQ(empty.count("//nav[@class='ml-sort']"), 0);
  const HtmlProbe failed(content(nullptr, MyListSort::title));
  // The retry link keeps the requested order, and no count appears, since "0 titles" would be a
  // false statement after a failed load.
  EXPECT_EQ(failed.attr("//p[@class='acct-empty']/a", "href"), "/watchlist?sort=title");
  EXPECT_EQ(failed.count("//p[@data-ml-count]"), 0);
  // One title takes the singular form.
  EXPECT_EQ(HtmlProbe(content(R"([{"imDbId":"tt1","title":"One"}])", MyListSort::added)).text("//p[@data-ml-count]"),
            "1 title");
}

}  // namespace
}  // namespace quor::web
