/*
 * Checks the browse page by rendering JSON models to HTML and querying the result with XPath, so
 * that links, labels and marked items are compared as a browser would read them. The query passed
 * with each model must fit it, since the page takes its filters from the query and its counts and
 * cards from the model. The tests cover the kind and shelf views, filters, empty lists and missing
 * card details. Two more check the pager's number row and the reading of the page parameter. Each
 * test that renders creates a WebEnv first.
 */
#include "web/ui/browse_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"
#include "web/ui/grid.h"

using namespace quor::web;

namespace {

// The kinds stand in another order than the tabs, one playlist name holds markup and an ampersand,
// and no card has genres; the tests below rely on each of these.
constexpr std::string_view kModel = R"({"ok":true,"kind":"movies","title":"Movies","kinds":[
  {"kind":"production","title":"Original","count":1,"playlists":[{"name":"Originals","count":3}]},
  {"kind":"movies","title":"Movies","count":2,"playlists":[{"name":"Featured","count":130},
    {"name":"<b>Noir</b> & Co","count":4}]},
  {"kind":"series","title":"Series","count":0,"playlists":[]}],
  "list":"<b>Noir</b> & Co","total":130,"page":2,"pages":3,"pageSize":60,"pageFrom":61,"pageTo":120,
  "cards":[{"imDbId":"tt1","title":"One <i>"},{"imDbId":"tt2","title":"Two"}],
  "warning":"sort unavailable (http 503), showing server order"})";

std::string page(std::string_view json, const BrowseQuery& q) {
  return quor::test::render_json(json, quor_browse_page, q);
}

}  // namespace

// A kind view on its middle page, under a site prefix, so that the prefix, the escaping and both
// pager directions show in one rendering.
TEST(BrowsePage, DrawsTabsChipsGridWarningAndPager) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");  // an open site: the whole shell
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  BrowseQuery q;
  q.list = "<b>Noir</b> & Co";
  q.page = 2;
  const std::string html = page(kModel, q);
  EXPECT_EQ(html.find("<b>Noir"), std::string::npos);  // every text is escaped
  const HtmlProbe p(html);
  // The tabs come from the page's own table: the model lists production first and titles it
  // "Original", yet neither shows here.
  EXPECT_EQ(p.texts("//nav[@class='tabs']/*"), (std::vector<std::string>{"Movies", "Series", "Originals"}));
  EXPECT_EQ(p.text("//nav[@class='tabs']/*[@aria-current='page']"), "Movies");
  EXPECT_EQ(p.attrs("//div[@class='browse-chips']//a", "href"),
            (std::vector<std::string>{"/media/browse?kind=movies&list=Featured",
                                      "/media/browse?kind=movies&list=%3Cb%3ENoir%3C%2Fb%3E%20%26%20Co"}));
  // The probe returns parsed text, so the name appears with its markup characters again; the
  // search in the raw HTML above is what proves the escaping.
  EXPECT_EQ(p.text("//div[@class='browse-chips']//a[@aria-current='page']"), "<b>Noir</b> & Co");
  EXPECT_EQ(p.count("//div[@class='quor-grid']/a"), 2);
  EXPECT_EQ(p.text("//p[@class='browse-warn']"), "sort unavailable (http 503), showing server order");
  // The previous page is page 1, whose link carries no page parameter; the next one ends in
  // "&page=3".
  EXPECT_EQ(p.attr("//nav[@class='pager']//a[@rel='prev']", "href"),
            "/media/browse?kind=movies&list=%3Cb%3ENoir%3C%2Fb%3E%20%26%20Co");
  EXPECT_EQ(p.attr("//nav[@class='pager']//a[@rel='next']", "href"),
            "/media/browse?kind=movies&list=%3Cb%3ENoir%3C%2Fb%3E%20%26%20Co&page=3");
  EXPECT_EQ(p.text("//nav[@class='pager']//*[@aria-current='page']"), "2");
  EXPECT_EQ(p.text("//nav[@class='quor-nav']//a[@aria-current='page']"), "Movies");
}

// The shelf query keeps the default kind "movies", so this also shows that a row takes precedence
// over the kind.
TEST(BrowsePage, AHomeShelfViewAndAnEmptyList) {
  WebEnv env;
  BrowseQuery q;
  q.row = "genre-drama";
  const HtmlProbe row(page(R"({"ok":true,"row":{"id":"genre-drama","group":"Genres","title":"Drama"},
      "list":"Drama","total":1,"page":1,"pages":1,"cards":[{"imDbId":"tt1","title":"One"}]})",
                           q));
  EXPECT_EQ(row.text("//h1"), "Drama");
  EXPECT_EQ(row.texts("//nav[@class='tabs']/*"), (std::vector<std::string>{"All", "Movies", "Series"}));
  EXPECT_EQ(row.text("//nav[@class='tabs']/*[@aria-current='page']"), "All");
  // With a single page the pager writes nothing at all.
  EXPECT_EQ(row.count("//nav[@class='pager']"), 0);
  // The cards array is present but empty and no filter is set, which must give the general empty
  // state and not a grid.
  const HtmlProbe empty(
      page(R"({"ok":true,"kind":"series","title":"Series","kinds":[],"list":"","cards":[]})", BrowseQuery{}));
  EXPECT_EQ(empty.count("//div[@class='quor-empty']"), 1);
}

// The row shows the first and last page and up to two pages on each side of the current one; an
// ellipsis stands for the pages left out.
TEST(Pager, ShowsTheEndsThePagesAroundAndGaps) {
  WebEnv env;
  const auto numbers = [](std::int64_t page, std::int64_t pages) {
    sbuf sb;
    quor_pager(sb, page, pages, [](std::int64_t p) { return "/p?" + std::to_string(p); });
    // One page gives no output, so there is nothing to parse and the list is returned empty.
    if (sb.str().empty()) return std::vector<std::string>{};
    return HtmlProbe(sb.str()).texts("//span[@class='pager-nums']/*");
  };
  EXPECT_TRUE(numbers(1, 1).empty());
  EXPECT_EQ(numbers(1, 3), (std::vector<std::string>{"1", "2", "3"}));
  // Page 10 of 20 keeps 8 to 12; pages 2 to 7 and 13 to 19 become gaps.
  EXPECT_EQ(numbers(10, 20),
            (std::vector<std::string>{"1", "\xE2\x80\xA6", "8", "9", "10", "11", "12", "\xE2\x80\xA6", "20"}));
  // At the last page the window is cut off on the right, and nothing runs past the page count even
  // at a billion.
  EXPECT_EQ(numbers(1000000000, 1000000000),
            (std::vector<std::string>{"1", "\xE2\x80\xA6", "999999998", "999999999", "1000000000"}));
}

// Empty, non-numeric, zero and negative input gives page 1, text after the digits is ignored, and
// a number too large for 64 bits ends at 1000000000.
TEST(PageParam, ReadsTheLeadingNumber) {
  for (const auto& [text, page] : std::vector<std::pair<std::string, std::int64_t>>{
           {"", 1}, {"x", 1}, {"0", 1}, {"-4", 1}, {"7x", 7}, {"99999999999999999999", 1000000000}})
    EXPECT_EQ(quor_page_param(text), page) << text;
}

// Sort and filters: every link of the view keeps them (tabs, playlist chips, sort links,
// pager), the form holds them, and a list they empty says so with a way back.
TEST(BrowsePage, SortAndFiltersLiveInEveryLinkOfTheView) {
  WebEnv env;
  BrowseQuery q;
  q.row = "genre-drama";
  q.page = 2;
  // The filters are read through a lookup by name, as from a request; nullopt stands for a
  // parameter that is absent.
  q.filters = quor::browse_filters_read([](std::string_view name) -> std::optional<std::string> {
    if (name == "type") return "series";
    if (name == "sort") return "year";
    if (name == "min") return "7.2";
    if (name == "from") return "1990";
    return std::nullopt;
  });
  const HtmlProbe row(page(R"({"ok":true,"row":{"id":"genre-drama","group":"Genres","title":"Drama"},
      "list":"Drama","total":70,"page":2,"pages":2,"listTotal":140,"genres":["Drama","crime","Biography"],
      "cards":[{"imDbId":"tt1","title":"One","genres":["Noir"]}]})",
                           q));
  // The sort is left out of this text because it comes before the type in an address and some of
  // the links below change it.
  const std::string kept = "&type=series&from=1990&min=7.2";
  // The All tab drops the type, the Movies tab replaces it, and none of them carries page 2 along.
  EXPECT_EQ(row.attrs("//nav[@class='tabs']/a", "href"),
            (std::vector<std::string>{"/browse?row=genre-drama&sort=year&from=1990&min=7.2",
                                      "/browse?row=genre-drama&sort=year&type=movie&from=1990&min=7.2",
                                      "/browse?row=genre-drama&sort=year" + kept}));
  EXPECT_EQ(row.text("//nav[@class='tabs']/*[@aria-current='page']"), "Series");
  EXPECT_EQ(row.texts("//nav[@class='browse-sort']/a"),
            (std::vector<std::string>{"Shelf order", "Rating", "Year", "Title"}));
  EXPECT_EQ(row.text("//nav[@class='browse-sort']/a[@aria-current='true']"), "Year");
  EXPECT_EQ(row.attr("//nav[@class='browse-sort']/a[.='Title']", "href"), "/browse?row=genre-drama&sort=title" + kept);
  EXPECT_EQ(row.attr("//nav[@class='pager']//a[@rel='prev']", "href"), "/browse?row=genre-drama&sort=year" + kept);
  // The filters narrow the list and 140 is more than 70, so both numbers are shown.
  EXPECT_EQ(row.text("//p[@class='browse-sub']"), "70 of 140 titles");
  // The form: hidden row, type and sort; the genres of the whole list, A to Z; the values.
  EXPECT_EQ(row.attr("//form[@class='browse-filters']", "method"), "get");
  EXPECT_EQ(row.attrs("//form[@class='browse-filters']/input[@type='hidden']", "name"),
            (std::vector<std::string>{"row", "type", "sort"}));
  // The order ignores case: by byte values "crime" would come after "Drama". The card's "Noir" is
  // missing because the model's own genre list takes precedence over the cards.
  EXPECT_EQ(row.texts("//select[@name='genre']/option"),
            (std::vector<std::string>{"Any genre", "Biography", "crime", "Drama"}));
  EXPECT_EQ(row.attr("//input[@name='from']", "value"), "1990");
  EXPECT_EQ(row.attr("//input[@name='to']", "value"), "");
  // 7.2 is not one of the form's fixed steps, so it has to be added as an option or the form would
  // lose it.
  EXPECT_EQ(row.text("//select[@name='min']/option[@selected]"), "7.2+");
  // Clearing drops the type along with the years and the rating, but keeps the shelf and the sort.
  EXPECT_EQ(row.attr("//a[@class='bf-clear']", "href"), "/browse?row=genre-drama&sort=year");

  // A kind view: the kind tabs and playlist chips keep the filters, the type is a field.
  BrowseQuery kind;
  kind.list = "Featured";
  kind.filters.genre = "Drama";
  kind.filters.sort = quor::BrowseSort::rating;
  const HtmlProbe movies(page(kModel, kind));
  EXPECT_EQ(movies.attr("//nav[@class='tabs']/a[.='Series']", "href"), "/browse?kind=series&sort=rating&genre=Drama");
  EXPECT_EQ(movies.attr("//div[@class='browse-chips']//a[.='Featured']", "href"),
            "/browse?kind=movies&list=Featured&sort=rating&genre=Drama");
  // A playlist view has three sort links, not four, because its plain order is already the rating
  // order.
  EXPECT_EQ(movies.texts("//nav[@class='browse-sort']/a"), (std::vector<std::string>{"Rating", "Year", "Title"}));
  EXPECT_EQ(movies.text("//nav[@class='browse-sort']/a[@aria-current='true']"), "Rating");
  // The Rating link carries no sort parameter even though the query asked for the rating sort by
  // name.
  EXPECT_EQ(movies.attr("//nav[@class='browse-sort']/a[.='Rating']", "href"),
            "/browse?kind=movies&list=Featured&genre=Drama");
  EXPECT_EQ(movies.count("//select[@name='type']"), 1);
  // The cards have no genres here, so only the chosen genre joins "Any genre".
  EXPECT_EQ(movies.texts("//select[@name='genre']/option"), (std::vector<std::string>{"Any genre", "Drama"}))
      << "without the API's list: the page's genres and the chosen one";
}

// The first two cases differ only in listTotal, which decides whether the message can name a
// number; the third has no narrowing filter and gets the general text.
TEST(BrowsePage, FiltersThatLeaveNoTitleSayHowToLoosenThem) {
  WebEnv env;
  const struct {
    const char* model;
    bool narrowing;
    const char* heading;
    const char* text;
  } cases[] = {
      {R"({"ok":true,"kind":"movies","title":"Movies","list":"Featured","total":0,"listTotal":130,"cards":[]})", true,
       "No titles match", "None of the 130 titles here match these filters."},
      {R"({"ok":true,"kind":"movies","title":"Movies","list":"Featured","total":0,"cards":[]})", true,
       "No titles match", "No title here matches these filters."},
      {R"({"ok":true,"kind":"movies","title":"Movies","list":"Featured","total":0,"cards":[]})", false,
       "Nothing here yet", "This list has no titles to show right now."},
  };
  for (const auto& c : cases) {
    BrowseQuery q;
    q.list = "Featured";
    // A sort is set in every case, which shows that a sort alone does not count as narrowing.
    q.filters.sort = quor::BrowseSort::title;
    // The minimum is held in tenths, so 95 means 9.5.
    if (c.narrowing) q.filters.min_tenths = 95;
    const HtmlProbe p(page(c.model, q));
    EXPECT_EQ(p.text("//div[@class='quor-empty']/h2"), c.heading);
    EXPECT_EQ(p.count("//h1"), 1) << "the page's own heading only";
    // Only the start is compared, because advice on loosening the filters follows it.
    EXPECT_TRUE(p.text("//div[@class='quor-empty']/p").starts_with(c.text)) << p.text("//div[@class='quor-empty']/p");
    if (c.narrowing) {
      // The way back keeps the playlist and the sort and drops the minimum rating.
      EXPECT_EQ(p.attr("//div[@class='quor-empty']/a", "href"), "/browse?kind=movies&list=Featured&sort=title");
    }
  }
}

// A browse page whose cards could not all be fetched says so in a viewer's words.
TEST(BrowsePage, ADegradedModelSaysThatSomeTitlesAreMissing) {
  WebEnv env;
  BrowseQuery q;
  std::string model(kModel);
  // The last closing brace is the one that ends the whole object, so the new fields land at the
  // top level of the model.
  model.insert(model.rfind('}'), R"j(,"degraded":true,"degradedReason":"some card details are missing")j");
  const HtmlProbe p(page(model, q));
  // The visitor gets a fixed sentence; the model's degradedReason is not the text shown.
  EXPECT_EQ(p.text("//p[contains(@class,'quor-degraded')][@role='status']"),
            "Some titles could not be loaded just now. Reload the page in a moment to see them all.");
  // The unchanged model is rendered too, to show that the notice depends on the flag.
  EXPECT_EQ(HtmlProbe(page(kModel, q)).count("//p[contains(@class,'quor-degraded')]"), 0);
}
