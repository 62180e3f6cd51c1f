/*
 * Builds home models as JSON text, draws them and queries the resulting HTML for shelf titles,
 * links and cards. Most tests draw through two local helpers: one joins every part of a page into
 * one string, the other draws a single part. The genre test calls quor_home_page instead, to see
 * the shell as well, and the title test calls home_shelf_title with no drawing. Each test that
 * draws creates a WebEnv first and keeps it until its checks are done.
 */
#include "web/ui/home_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/render_json.h"
#include "tests/support/web_env.h"
#include "tests/web/home_fixture.h"

namespace quor::web {

namespace {

// The whole page's content: the first part and every later part the "More" blocks lead to.
std::string content(std::string_view json) {
  // The loop steps exactly as the "More" blocks do: 13 shelves give parts from 0, 4 and 10, and 16
  // ends it. With four shelves or fewer the first call has drawn everything and the loop does not
  // run.
  return quor::test::render_json(json, [](sbuf& sb, const quor::json::Value& root) {
    quor_home_content(sb, root);
    for (int from = QUOR_HOME_FIRST_SHELVES; from < quor_home_shelf_count(root); from += QUOR_HOME_SHELF_STEP)
      quor_home_shelves(sb, root, from);
  });
}

// The two forms differ past the last shelf: the fragment is an empty string, while the page form
// draws the empty state.
std::string part(std::string_view json, int from, bool fragment) {
  return quor::test::render_json(json, [&](sbuf& sb, const quor::json::Value& root) {
    if (fragment)
      quor_home_shelves(sb, root, from);
    else
      quor_home_content(sb, root, from);
  });
}

}  // namespace

TEST(HomePage, DrawsHeroContinueShelvesAndFeatured) {
  WebEnv env;
  HomeFixtureOptions o;
  o.heroes = 3;
  o.shelves = 4;
  o.cards = 5;
  o.featured = 2;
  o.continues = 2;
  const HtmlProbe p(content(make_home_model(o)));
  EXPECT_EQ(p.count("//section[@class='hero-slide']"), 3);
  // Four model shelves and the featured one count as five, so "Featured" comes from the second
  // part, drawn from 4. Continue Watching has its heading here but is not in that count.
  EXPECT_EQ(p.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Continue Watching", "New to DRAVE+", "High Speed Server", "In Cinemas Now",
                                      "On the Air This Week", "Featured"}));
  EXPECT_EQ(p.count("//div[@class='shelf-row landscape']/a"), 2);
  EXPECT_EQ(p.count("//div[@class='shelf-row landscape']//span[@class='pc-progress']"), 2);
  EXPECT_EQ(p.text("(//div[@class='shelf-row landscape']//span[@class='pc-sub'])[1]"), "80 min left");
  // Five cards on each of four shelves plus two featured ones. The continue watching cards sit in
  // the landscape row and are not counted.
  EXPECT_EQ(p.count("//div[@class='shelf-row poster']/a"), 4 * 5 + 2);
  // The parentheses make [2] count through the whole document; without them it would mean the
  // second match within each parent.
  EXPECT_EQ(p.attr("(//a[@class='shelf-more'])[2]", "href"), "/browse?row=row-0");
}

// My List follows Continue Watching and leads to the whole list; an empty list is no shelf.
// A shelf that repeats an earlier one (the featured titles, cut from the cinema list) is
// left out; the numbering of parts does not change.
TEST(HomePage, MyListFollowsContinueAndRepeatedShelvesGo) {
  WebEnv env;
  // "Again" holds the same ids as the first shelf, and the featured list tt1, tt2 is the start of
  // it, so both go. "Other order" has only ids already seen but begins with tt2, so it stays: the
  // order of ids counts, not just the set. Continue Watching and My List are separate keys,
  // outside "shelves".
  const std::string model =
      R"({"continue":[{"imDbId":"tt0","title":"C"}],"watchlist":[{"imDbId":"tt8","title":"Kept"}],"shelves":[)"
      R"({"title":"MovieNowPlaying","items":[{"imDbId":"tt1"},{"imDbId":"tt2"},{"imDbId":"tt3"}]},)"
      R"({"title":"Again","items":[{"imDbId":"tt1"},{"imDbId":"tt2"},{"imDbId":"tt3"}]},)"
      R"({"title":"Other order","items":[{"imDbId":"tt2"},{"imDbId":"tt1"}]}],)"
      R"("featured":[{"imDbId":"tt1"},{"imDbId":"tt2"}]})";
  const HtmlProbe p(content(model));
  EXPECT_EQ(p.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Continue Watching", "My List", "In Cinemas Now", "Other order"}));
  // Continue Watching is the first section, which makes My List the second.
  EXPECT_EQ(p.attrs("(//section[@class='quor-shelf'])[2]//a[@class='quor-card poster']", "href"),
            (std::vector<std::string>{"/title?id=tt8"}));
  EXPECT_EQ(p.attr("(//section[@class='quor-shelf'])[2]//a[@class='shelf-more']", "href"), "/watchlist");

  const HtmlProbe none(content(R"({"watchlist":[],"shelves":[{"title":"A","items":[{"imDbId":"tt1"}]}]})"));
  EXPECT_EQ(none.texts("//h2[@class='shelf-title']"), (std::vector<std::string>{"A"}));
}

// "See All" leads to the whole list of its shelf: a playlist under its own kind, any other
// row as a browse view of that row; only when the shelf holds fewer cards than its row.
// The page draws continue watching and its first shelves; the others come in parts, each
// ending with a "More" block (a fragment address for the script, a page link without it)
// while shelves remain, and each naming its shelves as the whole page would.
TEST(HomePage, LaterShelvesComeInPartsBehindAMoreBlock) {
  WebEnv env;
  // Twelve shelves and the featured one are numbered 0 to 12, which gives parts 0-3, 4-9 and
  // 10-12. Shelves 1 and 7 share the title "Picks" but fall in different parts. Each shelf has its
  // own id, so none is dropped as a repeat.
  std::string model = R"({"continue":[{"imDbId":"tt0","title":"C"}],"shelves":[)";
  for (int i = 0; i < 12; ++i)
    model += (i ? "," : "") + std::string(R"({"title":")") +
             (i == 1 || i == 7 ? "Picks" : "Shelf " + std::to_string(i)) + R"(","items":[{"imDbId":"tt)" +
             std::to_string(i + 1) + R"(","title":"T"}]})";
  model += R"(],"featured":[{"imDbId":"tt99","title":"F"}]})";

  const HtmlProbe first(part(model, 0, false));
  EXPECT_EQ(first.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Continue Watching", "Shelf 0", "Picks", "Shelf 2", "Shelf 3"}));
  EXPECT_EQ(first.attr("//div[@class='quor-wrap home-more']", "data-more"), "/shelves?from=4");
  EXPECT_EQ(first.attr("//div[@class='quor-wrap home-more']/a", "href"), "/?from=4");
  EXPECT_EQ(first.text("//div[@class='quor-wrap home-more']/a"), "More");

  const HtmlProbe second(part(model, 4, true));
  // Shelf 7 becomes "Picks (2)" although shelf 1 is not in this part, so naming has to take the
  // earlier, undrawn shelves into account. Otherwise a fetched part could repeat a title already
  // on the page.
  EXPECT_EQ(second.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Shelf 4", "Shelf 5", "Shelf 6", "Picks (2)", "Shelf 8", "Shelf 9"}));
  EXPECT_EQ(second.attr("//div[@class='quor-wrap home-more']", "data-more"), "/shelves?from=10");
  EXPECT_EQ(second.count("//section[@class='hero-slide']"), 0);

  // The featured shelf is number 12, the last one. The next part would start at 16, past the count
  // of 13, so no "More" block follows.
  const HtmlProbe last(part(model, 10, true));
  EXPECT_EQ(last.texts("//h2[@class='shelf-title']"), (std::vector<std::string>{"Shelf 10", "Shelf 11", "Featured"}));
  EXPECT_EQ(last.count("//div[@data-more]"), 0);
  // 13 is the first number past the end. A negative start also gives nothing; it is not moved up
  // to 0.
  EXPECT_EQ(part(model, 13, true), "");
  EXPECT_EQ(part(model, -1, true), "");

  // Without the script the link opens the same part as a page; past the end it says so.
  EXPECT_EQ(HtmlProbe(part(model, 4, false)).texts("//h2[@class='shelf-title']"),
            second.texts("//h2[@class='shelf-title']"));
  const HtmlProbe past(part(model, 13, false));
  EXPECT_EQ(past.count("//div[@class='quor-empty']"), 1);
  EXPECT_EQ(past.count("//h2[@class='shelf-title']"), 0);
}

TEST(HomePage, SeeAllLeadsToTheWholeListOfItsShelf) {
  WebEnv env;
  struct Case {
    const char* group;
    int count;
    const char* href;
  };
  // The first three groups link by kind and list title, the other two by the shelf's id. The title
  // is percent-encoded, so the "&" in "A & B" cannot split the query. Each shelf holds one card: a
  // count of 9 earns a link, a count of 1 does not, and the empty address stands for no link.
  for (const Case& c : std::vector<Case>{{"Movies", 9, "/browse?kind=movies&list=A%20%26%20B"},
                                         {"Series", 9, "/browse?kind=series&list=A%20%26%20B"},
                                         {"Playlists", 9, "/browse?kind=production&list=A%20%26%20B"},
                                         {"Genres", 9, "/browse?row=genre-a"},
                                         {"list", 9, "/browse?row=genre-a"},
                                         {"Movies", 1, ""}}) {
    const HtmlProbe p(content(std::string(R"({"shelves":[{"id":"genre-a","group":")") + c.group +
                              R"(","title":"A & B","count":)" + std::to_string(c.count) +
                              R"(,"shown":1,"items":[{"imDbId":"tt1","title":"One"}]}]})"));
    EXPECT_EQ(p.attr("//a[@class='shelf-more']", "href"), c.href) << c.group << " " << c.count;
  }
}

TEST(HomePage, ShelfTitlesAreReadable) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  // Known names put the kind last and in the plural. "TVShowNewThisWeek" is split at its capitals
  // instead, where a run of capitals stays together up to the one that starts the next word: "TV
  // Show", not "T V Show". "HBO" is one such run and stays whole.
  for (const Case& c : std::vector<Case>{{"MoviePopular", "Popular Movies"},
                                         {"TVShowTopRated", "Top Rated TV Shows"},
                                         {"TVShowNewThisWeek", "TV Show New This Week"},
                                         {"StaffPicks", "Staff Picks"},
                                         {"Drama", "Drama"},
                                         {"Sci-Fi & Fantasy", "Sci-Fi & Fantasy"},
                                         {"DRAVE+ Originals", "DRAVE+ Originals"},
                                         {"HBO", "HBO"}})
    EXPECT_EQ(home_shelf_title(c.raw), c.shown) << c.raw;
}

// No two shelves share a title: a movie or series shelf is qualified by its kind, the
// featured titles become "Now Playing", anything else is numbered.
TEST(HomePage, NoTwoShelvesShareATitle) {
  WebEnv env;
  // Titles are compared in their readable form: "MovieNowPlaying" becomes "In Cinemas Now", so the
  // shelf that already has that title gets "(2)". Seven shelves make two parts, and the featured
  // titles in the second yield to a "Featured" drawn in the first.
  const HtmlProbe p(content(
      R"({"shelves":[{"title":"Featured","group":"Movies","items":[{"imDbId":"tt1"}]},
                     {"title":"Featured","group":"Series","items":[{"imDbId":"tt2"}]},
                     {"title":"Picks","items":[{"imDbId":"tt3"}]},{"title":"Picks","items":[{"imDbId":"tt4"}]},
                     {"title":"MovieNowPlaying","items":[{"imDbId":"tt5"}]},
                     {"title":"In Cinemas Now","items":[{"imDbId":"tt6"}]}],
         "featured":[{"imDbId":"tt9","title":"F"}]})"));
  EXPECT_EQ(p.texts("//h2[@class='shelf-title']"),
            (std::vector<std::string>{"Featured", "Featured TV Shows", "Picks", "Picks (2)", "In Cinemas Now",
                                      "In Cinemas Now (2)", "Now Playing"}));
}

TEST(HomePage, GenresLegendAndOneHeading) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");
  const auto doc = quor::json::Doc::parse(
      R"({"shelves":[{"title":"A","items":[{"imDbId":"tt1","inDraveQuor":true}]}],
          "genres":[{"name":"Drama","id":"genre-drama","row":true},{"name":"Sci-Fi & Fantasy","id":"genre-sci-fi"},
                    {"name":"","id":"x"}]})");
  sbuf sb;
  quor_home_page(sb, doc->root());
  const HtmlProbe p(sb.str());
  // The genre with an empty name gets no chip. The second genre has no "row" flag and is still
  // linked by its id.
  EXPECT_EQ(p.texts("//nav[@class='genre-row']//a[@class='chip']"),
            (std::vector<std::string>{"Drama", "Sci-Fi & Fantasy"}));
  EXPECT_EQ(p.attrs("//nav[@class='genre-row']//a[@class='chip']", "href"),
            (std::vector<std::string>{"/browse?row=genre-drama", "/browse?row=genre-sci-fi"}));
  EXPECT_EQ(p.texts("//p[@id='dotsLegend']/span"), (std::vector<std::string>{"Ready to play", "Streams fastest"}));
  // The state is given twice, as a tooltip and as hidden text inside the dots.
  EXPECT_EQ(p.attr("//span[@class='pc-dots']", "title"), "Ready to play");
  EXPECT_EQ(p.text("//span[@class='pc-dots']/span[@class='vh']"), "Ready to play");
  // This counts over shell and content together, so a heading added to either one would break it.
  EXPECT_EQ(p.count("//h1"), 1);
}

TEST(HomePage, TextFromTheModelIsEscaped) {
  WebEnv env;
  const std::string html = content(
      R"({"shelves":[{"title":"<script>alert(1)</script>","items":[{"imDbId":"tt1","title":"x' onerror='y"}]}]})");
  // The raw string is searched first because the probe gives text back with its entities decoded.
  // The later checks show that the decoded text is the model's, unchanged.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  const HtmlProbe p(html);
  EXPECT_EQ(p.text("//h2[@class='shelf-title']"), "<script>alert(1)</script>");
  // Attributes are written in single quotes by default, so an unescaped quote in this title would
  // end the value and start a real onerror attribute.
  EXPECT_EQ(p.attr("//a[@class='quor-card poster']", "title"), "x' onerror='y");
  EXPECT_EQ(p.count("//a[@onerror]"), 0);
}

TEST(HomePage, EmptyOrOddModelsDrawTheEmptyState) {
  WebEnv env;
  EXPECT_EQ(HtmlProbe(content(R"({"heroes":[],"shelves":[]})")).count("//div[@class='quor-empty']"), 1);
  // Here the root is an array, which has none of the keys the page looks for.
  EXPECT_EQ(HtmlProbe(content("[1,2]")).count("//div[@class='quor-empty']"), 1);
  // The shelf without items and the number 7 are skipped. The last shelf has a card but no title,
  // and is headed "Shelf".
  const HtmlProbe skip(content(R"({"shelves":[{"title":"none","items":[]},7,{"items":[{"imDbId":"tt1"}]}]})"));
  EXPECT_EQ(skip.texts("//h2[@class='shelf-title']"), (std::vector<std::string>{"Shelf"}));
}

}  // namespace quor::web
