/*
 * Turns small JSON title models into HTML and queries the finished markup with XPath, so what is
 * checked is the page a visitor gets. The models at the top are shared: content() draws one of
 * them, optionally with a tab and play facts, while play_of() builds those facts by running
 * prewarm and progress answers through title_play_from. Some tests patch a model's text before
 * drawing it, so the exact spelling of the JSON matters to them. Each test creates its WebEnv
 * before it draws anything, and the tests that depend on request or site settings change them
 * through it first.
 */
#include "web/ui/title_page.h"

#include <gtest/gtest.h>

#include "tests/support/html_probe.h"
#include "tests/support/web_env.h"
#include "web/ui/title_play.h"

using namespace quor::web;

namespace {

// The values are picked for their edges. The title needs escaping, rt is above 1 and metacritic is
// negative, backdrop and the provider's logo are empty, and "Released" stands in both spec and
// info, where the page must show it once. One test searches for the exact text "logo":null, so
// keep that spelling.
constexpr const char* MOVIE = R"({"ok":true,"imdb":"tt1","title":"Rock & <Roll>","year":1999,"runtime":148,
  "poster":"https://img/t/p/original/p.jpg","backdrop":"","tagline":"","logo":null,
  "trailerUrl":"https://www.youtube.com/watch?v=x%26y","ratings":{"imdb":0.81,"rt":1.5,"metacritic":-1},
  "spec":{"rated":"R","released":"01 Jan 1999","country":"USA"},"genreList":["Drama","Crime"],
  "providers":[{"id":"8","name":"Flix","logo":"","type":"flatrate","priority":1}],
  "cast":[{"name":"Ann Lee","id":"nm0000001","photo":"https://i/a.jpg","character":"Director","director":true},
          {"name":"Bo Ray","id":"Bo Ray & Co","photo":"","character":"Hero","director":false}],
  "gallery":[{"url":"https://img.example/g1.jpg","width":2,"height":1,"language":""},{"url":"g2","width":2,"height":1}],
  "similar":[{"imDbId":"tt2","title":"Two"}],"similarTitle":"Similar to \u2013 Rock","collection":null,
  "info":[{"key":"Released","value":"01 Jan 1999"},{"key":"Runtime","value":"148 min"}]})";

// Season 0 is the selected season here, which makes sure that zero is treated as a real season and
// not as "none". Its label is "Season 0" although the page is expected to say "Specials", and the
// episodes carry no season number of their own.
constexpr const char* SERIES = R"({"ok":true,"imdb":"tt5","title":"Night","isTVShow":true,"yearRange":"2019 \u2013",
  "seasonCount":2,"season":0,"seasons":[
    {"season":0,"label":"Season 0","episodes":[{"index":1,"label":"1. Special","canPlay":true}]},
    {"season":1,"label":"Season 1","episodes":[{"index":1,"label":"1. Pilot","canPlay":false}]}]})";

// Draws the content part of a title page and returns its HTML. The defaults stand for a request
// without a tab and without play facts.
std::string content(std::string_view json, std::string_view tab = "", const TitlePlay* play = nullptr) {
  const auto doc = quor::json::Doc::parse(json);
  EXPECT_TRUE(doc);
  sbuf sb;
  quor_title_content(sb, doc->root(), tab, play);
  return sb.str();
}

// Text that does not parse is handed on as a null pointer, which title_play_from takes as an
// answer that is missing. The result holds plain numbers copied out of the answers, so it outlives
// both parsed documents.
TitlePlay play_of(std::string_view prewarm, std::string_view progress) {
  const auto warm = quor::json::Doc::parse(prewarm);
  const auto places = quor::json::Doc::parse(progress);
  return title_play_from(warm ? &warm->root() : nullptr, places ? &places->root() : nullptr);
}

// Three episodes over two seasons, behind the specials.
constexpr const char* SHOW =
    R"({"ok":true,"imdb":"tt7","title":"Show","isTVShow":true,"runtime":42,"season":1,"seasons":[
    {"season":0,"label":"Specials","episodes":[{"index":1,"label":"1. Special","season":0,"canPlay":true}]},
    {"season":1,"label":"Season 1","episodes":[{"index":1,"label":"1. One","season":1,"canPlay":true,"airDate":"2020"},
                                              {"index":2,"label":"2. Two","season":1,"canPlay":true}]},
    {"season":2,"label":"Season 2","episodes":[{"index":1,"label":"1. Three","season":2,"canPlay":true}]}]})";

}  // namespace

// The logo is drawn inside the h1 when it can be; otherwise the title is the h1's text, and
// no picture is ever drawn without an address.
TEST(TitlePage, ALogoThatCannotBeDrawnLeavesTheTitleAsText) {
  WebEnv env;
  const std::string png = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUg==";
  struct Case {
    std::string logo;
    bool drawn;
  };
  const Case cases[] = {{png, true},
                        {"data:image/png;base64,R0lGODlhAQABAA==", false},  // a GIF called PNG
                        {"data:image/png;base64,not base64!", false},
                        {"javascript:alert(1)", false},
                        {"", false}};
  for (const auto& c : cases) {
    std::string model = MOVIE;
    // 11 is the length of "logo":null with its quotes. If MOVIE no longer held that text, find
    // would return npos and replace would throw. The case's logo is pasted in without JSON
    // escaping, so a case must not hold a quote or a backslash.
    model.replace(model.find(R"("logo":null)"), 11, R"("logo":")" + c.logo + "\"");
    const HtmlProbe p(content(model));
    // Holds for both outcomes: a drawn logo takes the place of the text inside the heading, not of
    // the heading itself.
    EXPECT_EQ(p.count("//h1"), 1) << c.logo;
    // A rejected logo must leave no empty img behind. The empty backdrop and provider logo of
    // MOVIE fall under the same check.
    EXPECT_EQ(p.count("//img[not(@src) or @src='']"), 0) << c.logo;
    if (c.drawn) {
      EXPECT_EQ(p.attr("//h1/img[@class='hero-logo']", "src"), c.logo);
      // The alt text carries the title, so the heading keeps its name when its only content is a
      // picture.
      EXPECT_EQ(p.attr("//h1/img[@class='hero-logo']", "alt"), "Rock & <Roll>");
    } else {
      EXPECT_EQ(p.text("//h1[@class='detail-title']"), "Rock & <Roll>") << c.logo;
    }
  }
}

TEST(TitlePage, MovieHeroButtonsAndSections) {
  WebEnv env;
  const HtmlProbe p(content(MOVIE));
  // The probe returns decoded text. Had the title been written unescaped, <Roll> would have been
  // parsed as a tag and would be missing here.
  EXPECT_EQ(p.text("//h1[@class='detail-title']"), "Rock & <Roll>");
  // Year, runtime and the spec's rating are the spans without a class, expected in this order.
  EXPECT_EQ(p.texts("//div[@class='detail-meta']/span[not(@class)]"),
            (std::vector<std::string>{"1999", "148 min", "R"}));
  // Matching the whole class attribute keeps the provider out, since its class is "chip provider".
  EXPECT_EQ(p.texts("//div[@class='chips']/span[@class='chip']"), (std::vector<std::string>{"Drama", "Crime"}));
  // A percentage above 100 is drawn as the full mark.
  EXPECT_EQ(p.texts("//div[@class='ratings-row']/span"), (std::vector<std::string>{"8.1/10 IMDb", "100%RT"}));
  // Drawn without play facts, the title counts as available and unwatched, so the link starts at
  // second 0.
  EXPECT_EQ(p.attr("//div[@class='detail-actions']/a[1]", "href"), "/watch?id=tt1&t=0");
  EXPECT_EQ(p.text("//div[@class='detail-actions']/a[1]"), "Play");
  EXPECT_EQ(p.attr("//a[normalize-space()='Trailer']", "target"), "_blank");
  // noopener keeps the opened page from reaching back through window.opener, and noreferrer
  // withholds the address of this page.
  EXPECT_EQ(p.attr("//a[normalize-space()='Trailer']", "rel"), "noopener noreferrer");
  EXPECT_EQ(p.attr("//div[@class='detail-actions']/form[.//input[@name='id']/@value='tt1']", "method"), "post")
      << "the watchlist toggle posts the title's id";
  EXPECT_EQ(p.attr("//div[@class='detail-actions']//button[@type='submit']", "aria-pressed"), "false");
  // The trailer is offered as a link to a new tab and is not embedded.
  EXPECT_EQ(p.count("//iframe"), 0);
  // The facts: the model's rows, then the OMDb facts they do not repeat.
  EXPECT_EQ(p.texts("//dl[@class='info-grid']//dt"),
            (std::vector<std::string>{"Released", "Runtime", "Rated", "Country"}));
  EXPECT_EQ(p.text("//span[@class='chip provider']"), "Flix");
  // The parentheses make [2] count over the whole document instead of within each parent. The
  // heading is the model's similarTitle: it says "Rock", where a heading built from the title
  // would say "Rock & <Roll>".
  EXPECT_EQ(p.text("(//h2[@class='shelf-title'])[2]"), "Similar to \u2013 Rock");
  EXPECT_EQ(p.attr("//div[@class='shelf-row poster']/a", "href"), "/title?id=tt2");
  EXPECT_EQ(p.count("//div[@class='gallery']/img"), 1) << "a picture without a usable address is left out";
  EXPECT_EQ(p.count("//img[not(@src) or @src='']"), 0);
}

// Only a title that can be played asks for its prewarm once the page has loaded.
TEST(TitlePage, APlayableTitleAsksForItsPrewarm) {
  WebEnv env;
  // Stands for a site served below a path: the prewarm address has to carry this prefix, or the
  // browser would ask outside the site.
  env.set("HTTP_X_FORWARDED_PREFIX", "/media");
  std::string playable = SERIES;
  // The quotes are part of the search text, so neither "seasonCount" nor "season" matches and the
  // new key lands directly before the array.
  playable.insert(playable.find("\"seasons\""), "\"playable\":true,");
  const HtmlProbe p(content(playable));
  EXPECT_EQ(p.attr("//div[@data-prewarm]", "data-prewarm"), "/media/prewarm");
  EXPECT_EQ(p.attr("//div[@data-prewarm]", "data-id"), "tt5");
  EXPECT_EQ(HtmlProbe(content(MOVIE)).count("//*[@data-prewarm]"), 0) << "no \"playable\": nothing to warm";
}

TEST(TitlePage, CastCardsLinkToPeopleWithEncodedIds) {
  WebEnv env;
  const HtmlProbe p(content(MOVIE));
  // The second id holds spaces and an ampersand. Left raw, the ampersand would end the id
  // parameter after "Bo Ray ", so it must arrive as %26.
  EXPECT_EQ(p.attrs("//div[@class='shelf-row person']/a", "href"),
            (std::vector<std::string>{"/person?id=nm0000001", "/person?id=Bo%20Ray%20%26%20Co"}));
  EXPECT_EQ(p.attr("//div[@class='shelf-row person']/a[1]//img", "src"), "https://i/a.jpg");
  EXPECT_EQ(p.texts("//div[@class='shelf-row person']//span[@class='pc-sub']"),
            (std::vector<std::string>{"Director", "Hero"}));
}

TEST(TitlePage, SeriesTabsAndSeasonChips) {
  WebEnv env;
  // An unknown tab name falls back to the overview instead of leaving the page without a current
  // tab.
  const HtmlProbe overview(content(SERIES, "nonsense"));
  // Each tab link repeats the season on show, so switching tabs does not lose it. Season 0 must be
  // written out too.
  EXPECT_EQ(overview.attrs("//nav[@class='tabs']/a", "href"),
            (std::vector<std::string>{"/title?id=tt5&season=0&tab=overview#titleTabs",
                                      "/title?id=tt5&season=0&tab=episodes#titleTabs",
                                      "/title?id=tt5&season=0&tab=cast#titleTabs"}));
  EXPECT_EQ(overview.text("//nav[@class='tabs']/a[@aria-current='page']"), "Overview");
  // Episode rows belong to the episodes tab and are not drawn, even hidden, on the overview.
  EXPECT_EQ(overview.count("//article[contains(@class,'ep-row')]"), 0);

  const HtmlProbe episodes(content(SERIES, "episodes"));
  EXPECT_EQ(episodes.text("//nav[@class='tabs']/a[@aria-current='page']"), "Episodes");
  // Season 0 is renamed to "Specials" whatever its label says, while other seasons keep the label
  // of the model.
  EXPECT_EQ(episodes.texts("//nav[@aria-label='Seasons']//a[@class='chip']"),
            (std::vector<std::string>{"Specials", "Season 1"}));
  EXPECT_EQ(episodes.attr("//nav[@aria-label='Seasons']//a[@aria-current='page']", "href"),
            "/title?id=tt5&season=0&tab=episodes#episodes");
  // A season change opens the page at the episode list.
  EXPECT_EQ(episodes.attr("(//nav[@aria-label='Seasons']//a)[2]", "href"),
            "/title?id=tt5&season=1&tab=episodes#episodes");
  EXPECT_EQ(episodes.count("//section[@id='episodes']//div[@class='ep-list']"), 1);
  EXPECT_EQ(episodes.text("//div[@class='ep-title']"), "1. Special");
  // The episode has no season field in SERIES, so s=0 has to come from its surroundings.
  EXPECT_EQ(episodes.attr("//article[@class='ep-row']//a", "href"), "/watch?id=tt5&s=0&e=1");
}

TEST(TitlePage, NotATitleAndNotFound) {
  WebEnv env;
  // An array is valid JSON but not a title model, and drawing it must end in a plain message.
  EXPECT_EQ(HtmlProbe(content("[]")).text("//h1"), "Nothing to show");
  const std::string answer = quor_title_not_found_answer("No <such> title.");
  // The answer is a whole CGI response, so the status is a header line at its very start.
  // answer_body then cuts the headers off for the probe.
  EXPECT_TRUE(answer.starts_with("Status: 404\r\n")) << answer.substr(0, 40);
  const HtmlProbe p(answer_body(answer));
  EXPECT_EQ(p.text("//h1"), "Title not found");
  // The message is escaped like a title is: "<such>" must survive as text.
  EXPECT_EQ(p.text("//div[@class='quor-empty']/p"), "No <such> title.");
  EXPECT_EQ(p.attr("//a[normalize-space()='Search the catalogue']", "href"), "/search");
}

TEST(TitlePage, MainButtonSaysWhatItWillDo) {
  WebEnv env;
  // One row is a model, a progress answer and the button expected from the two. Places are listed
  // newest first, as the API sends them, and the order decides which episode a series goes on
  // with.
  struct Case {
    const char* model;
    const char* places;  // the API's progress answer
    const char* label;
    const char* href;
    const char* start_over;  // "" when there is none
  };
  // Clock values follow from the position: 3723 seconds are 1 hour, 2 minutes and 3 seconds, so
  // "1:02:03". A fraction of 0.01 lies below TITLE_RESUME_FRACTION (0.02) and gives a plain
  // "Play", while 0.99 already counts as finished and moves a series on to the next episode.
  const Case cases[] = {
      {MOVIE, R"({"places":[]})", "Play", "/watch?id=tt1&t=0", ""},
      {MOVIE, R"({"places":[{"season":0,"episode":0,"fraction":0.3,"position":37,"duration":120}]})",
       "Resume \xC2\xB7 0:37", "/watch?id=tt1&t=37", "/watch?id=tt1&t=0"},
      {MOVIE, R"({"places":[{"season":0,"episode":0,"fraction":0.5,"position":3723,"duration":7446}]})",
       "Resume \xC2\xB7 1:02:03", "/watch?id=tt1&t=3723", "/watch?id=tt1&t=0"},
      // Watched to the end, or barely begun: from the start, without a second button.
      {MOVIE, R"({"places":[{"season":0,"episode":0,"fraction":1,"position":120,"duration":120}]})", "Play",
       "/watch?id=tt1&t=0", ""},
      {MOVIE, R"({"places":[{"season":0,"episode":0,"fraction":0.01,"position":1,"duration":120}]})", "Play",
       "/watch?id=tt1&t=0", ""},
      // A series starts at its first regular episode, not at the specials.
      {SHOW, R"({"places":[]})", "Play", "/watch?id=tt7&s=1&e=1&t=0", ""},
      {SHOW, R"({"places":[{"season":1,"episode":2,"fraction":0.4,"position":37,"duration":92},
                           {"season":1,"episode":1,"fraction":1,"position":92,"duration":92}]})",
       "Resume S1 E2 \xC2\xB7 0:37", "/watch?id=tt7&s=1&e=2&t=37", "/watch?id=tt7&s=1&e=2&t=0"},
      {SHOW, R"({"places":[{"season":1,"episode":1,"fraction":0.99,"position":91,"duration":92}]})", "Play S1 E2",
       "/watch?id=tt7&s=1&e=2&t=0", ""},
      // After a season's last episode, the next season's first.
      {SHOW, R"({"places":[{"season":1,"episode":2,"fraction":1,"position":92,"duration":92}]})", "Play S2 E1",
       "/watch?id=tt7&s=2&e=1&t=0", ""},
      // After the very last one, from the beginning.
      {SHOW, R"({"places":[{"season":2,"episode":1,"fraction":1,"position":92,"duration":92}]})", "Play",
       "/watch?id=tt7&s=1&e=1&t=0", ""},
  };
  for (const Case& c : cases) {
    // A warm answer without "s" and "e" leaves playable empty, so the button follows from the
    // places alone.
    const TitlePlay play = play_of(R"({"warm":true})", c.places);
    const HtmlProbe p(content(c.model, "", &play));
    EXPECT_EQ(p.text("//div[@class='detail-actions']/a[1]"), c.label) << c.places;
    EXPECT_EQ(p.attr("//div[@class='detail-actions']/a[1]", "href"), c.href) << c.places;
    // The probe gives "" when no element matches, so this one line checks both the link and its
    // absence.
    EXPECT_EQ(p.attr("//div[@class='detail-actions']/a[normalize-space()='Start over']", "href"), c.start_over)
        << c.places;
  }
}

TEST(TitlePage, NothingToPlayIsNotAvailableWithItsReason) {
  WebEnv env;
  // Both facts are needed to call a title unavailable: warm is false and the reason is "no_file".
  const TitlePlay none = play_of(R"({"ok":true,"warm":false,"reason":"no_file"})", "");
  const HtmlProbe p(content(MOVIE, "", &none));
  EXPECT_EQ(p.count("//div[@class='detail-actions']/a[starts-with(@href,'/watch')]"), 0);
  EXPECT_EQ(p.text("//div[@class='detail-actions']/button[@disabled]"), "Not available");
  // Follows the button's aria-describedby to the paragraph with that id, so it fails if the two
  // ids drift apart, even when the text itself is still there.
  EXPECT_EQ(p.text("//p[@id=//button[@disabled]/@aria-describedby]"), "No file for this title yet");
  // A title without a file offers no watched form either.
  EXPECT_EQ(p.count("//form[contains(@action,'/watched')]"), 0);
  // An upstream failure is no verdict: Play stays.
  const TitlePlay unknown = play_of(R"({"ok":true,"warm":false,"reason":"upstream"})", "");
  EXPECT_EQ(HtmlProbe(content(MOVIE, "", &unknown)).text("//div[@class='detail-actions']/a[1]"), "Play");
}

TEST(TitlePage, WatchedMarksOfAMovieAndItsEpisodes) {
  WebEnv env;
  const TitlePlay watched =
      play_of("", R"({"places":[{"season":0,"episode":0,"fraction":1,"position":60,"duration":60}]})");
  const HtmlProbe movie(content(MOVIE, "", &watched));
  // Selects the form by its action, because the watchlist form sits in the same block.
  const std::string form = "//div[@class='detail-actions']/form[contains(@action,'/watched')]";
  EXPECT_EQ(movie.text(form + "/button"), "Mark as unwatched");
  EXPECT_EQ(movie.attr(form + "/input[@name='action']", "value"), "unwatched");
  // A movie is marked as season 0 and episode 0, the same pair its place has in the progress
  // answer.
  EXPECT_EQ(movie.attr(form + "/input[@name='s']", "value"), "0");
  const HtmlProbe fresh(content(MOVIE, "", nullptr));
  EXPECT_EQ(fresh.text(form + "/button"), "Mark as watched");
  // With no place to take a duration from, the form falls back to the model's runtime: 148 minutes
  // times 60 is 8880 seconds.
  EXPECT_EQ(fresh.attr(form + "/input[@name='duration']", "value"), "8880") << "the runtime, 148 min";

  const TitlePlay show = play_of("", R"({"places":[{"season":1,"episode":2,"fraction":0.25,"position":15,"duration":60},
                                                    {"season":1,"episode":1,"fraction":1,"position":60,"duration":60}]})");
  const HtmlProbe p(content(SHOW, "episodes", &show));
  // Season 0 would be the pair of a mark for the title as a whole.
  EXPECT_EQ(p.count("//form[contains(@action,'/watched')][input[@name='s']/@value='0']"), 0)
      << "a series is marked episode by episode";
  const std::string one = "//article[@id='ep-1-1']", two = "//article[@id='ep-1-2']";
  // The complete class attribute is compared, so the unwatched row below must not carry "watched"
  // in any form.
  EXPECT_EQ(p.attr(one, "class"), "ep-row watched");
  EXPECT_EQ(p.attr(one + "//span[@class='ep-tick']", "aria-label"), "Watched");
  EXPECT_EQ(p.text(one + "//button[@type='submit']"), "Mark as unwatched");
  // The place's own duration of 60 seconds wins over the series' runtime of 42 minutes, hence "1
  // min".
  EXPECT_EQ(p.text(one + "//div[@class='ep-date']"), "2020 \xC2\xB7 1 min");
  // A finished episode shows the tick instead of a progress bar; one begun, like the second, shows
  // the bar.
  EXPECT_EQ(p.count(one + "//span[@class='ep-bar']"), 0);
  EXPECT_EQ(p.attr(two, "class"), "ep-row");
  EXPECT_EQ(p.attr(two + "//span[@class='ep-bar']", "aria-label"), "25% watched");
  EXPECT_EQ(p.attr(two + "//span[@class='ep-bar']/span", "style"), "width:25%");
  EXPECT_EQ(p.text(two + "//button[@type='submit']"), "Mark as watched");
  // An episode without a place of its own shows the series' runtime.
  const HtmlProbe unseen(content(SHOW, "episodes", nullptr));
  EXPECT_EQ(unseen.text("//article[@id='ep-1-2']//div[@class='ep-date']"), "42 min");
  // The mark comes back to the episode's own row.
  EXPECT_EQ(p.attr(two + "//input[@name='back']", "value"), "/title?id=tt7&season=1&tab=episodes#ep-1-2");
}

// Play (or Resume) is the first stop after the skip link: the navigation bar comes after
// the title in the document.
TEST(TitlePage, PlayIsTheFirstStopAfterTheSkipLink) {
  WebEnv env;
  env.set("QUOR_AUTH", "none");
  // A movie and a series take different paths to their button, so both are tried.
  for (const char* model : {MOVIE, SHOW}) {
    const auto doc = quor::json::Doc::parse(model);
    // ASSERT ends the test here, because the lines below read the parsed document.
    ASSERT_TRUE(doc);
    const TitlePlay play = play_of(R"({"warm":true})", "");
    sbuf sb;
    // Draws the whole page, not just its content, since the skip link and the navigation bar lie
    // outside the content.
    quor_title_page(sb, doc->root(), "", &play);
    const HtmlProbe p(sb.str());
    // Matches the elements a keyboard can stop at, in document order. The parentheses around it
    // below pick the first and second of the page, not of each parent.
    const std::string stops = "//body//*[self::a[@href] or self::button or self::input or self::select]";
    EXPECT_EQ(p.attr("(" + stops + ")[1]", "class"), "skip-link") << model;
    // Comparing four letters accepts "Play" as well as a label that goes on to name an episode.
    EXPECT_EQ(p.text("(" + stops + ")[2]").substr(0, 4), "Play") << model;
    EXPECT_EQ(p.count("//main/following-sibling::nav[@class='quor-nav']"), 1) << model;
  }
}

// Catalogues send "N/A" and blanks for what they do not know: such a value is missing, and a
// section left with nothing to show is not drawn.
TEST(TitlePage, ValuesThatMeanNothingAreMissing) {
  WebEnv env;
  const std::string page = content(R"({"ok":true,"imdb":"tt1","title":"N/A","plot":" n/a ","tagline":"N/A",
    "genreList":["N/A",""],"providers":[{"name":"N/A","logo":""},{"name":"  "}],
    "cast":[{"name":"N/A","id":"nm1","character":"N/A"},{"name":"","id":"nm2"}],
    "gallery":[{"url":"N/A"}],"info":[{"key":"Director","value":"N/A"},{"key":"Writer","value":"Jo Ray"}],
    "spec":{"rated":"N/A","awards":"N/A","country":"Peru"},
    "similar":[{"imDbId":"tt2","title":"N/A"}],"similarTitle":"Similar to \u2013 N/A"})");
  const HtmlProbe p(page);
  // Searches the raw HTML, so attributes such as alt and aria-label are covered too. The search is
  // case-sensitive and would miss the plot's " n/a ", which is why the plot has its own check
  // below.
  EXPECT_EQ(page.find("N/A"), std::string::npos) << page;
  EXPECT_EQ(p.count("//h2[normalize-space()='Where to watch']"), 0);
  EXPECT_EQ(p.count("//h2[normalize-space()='Cast & crew']"), 0);
  EXPECT_EQ(p.count("//h2[normalize-space()='Gallery']"), 0);
  EXPECT_EQ(p.count("//p[@class='plot']"), 0);
  // The shelf stays although its heading and its one item have lost the title; the heading falls
  // back to a general wording.
  EXPECT_EQ(p.count("//h2[normalize-space()='Similar titles']"), 1);
  // "Director" goes because its value is missing. "Writer" comes from info and "Country" from
  // spec, in that order.
  EXPECT_EQ(p.texts("//dl[@class='info-grid']//dt"), (std::vector<std::string>{"Writer", "Country"}));
  // With one real provider and one real name the sections are drawn with only those.
  const HtmlProbe some(content(R"({"ok":true,"imdb":"tt1","title":"One","providers":[{"name":"N/A"},{"name":"Flix"}],
    "cast":[{"name":"N/A","id":"nm1"},{"name":"Ann","id":"nm2"}]})"));
  EXPECT_EQ(some.texts("//span[@class='chip provider']"), (std::vector<std::string>{"Flix"}));
  EXPECT_EQ(some.count("//h2[normalize-space()='Where to watch']"), 1);
  // Ann alone is linked: an id without a name is not enough for a card.
  EXPECT_EQ(some.count("//a[contains(@href,'/person?id=')]"), 1);
  EXPECT_EQ(some.count("//dl"), 0);  // no facts, no empty list
}
