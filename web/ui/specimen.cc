#include "web/ui/specimen.h"

#include "common/version.h"
#include "web/core/card_style.h"
#include "web/core/gate.h"
#include "web/core/links.h"
#include "web/ui/cards.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

using quor::json::Value;

namespace {

constexpr std::string_view kTitle = "DRAVE+ \xE2\x80\x94 Specimen";

// Profile pictures are inline silhouettes, so the page shows them without any outside host.
#define QUOR_SILHOUETTE(bg, fg)                                                                              \
  "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 100 100'><rect width='100' " \
  "height='100' fill='%23" bg "'/><circle cx='50' cy='40' r='18' fill='%23" fg                               \
  "'/><rect x='20' y='64' "                                                                                  \
  "width='60' height='44' rx='30' fill='%23" fg "'/></svg>"
// In the silhouettes %23 is an encoded "#", since a bare one would start the fragment of the data
// URL and cut the picture off. Their markup uses single quotes so that it fits in a JSON string.
// The third person has no profile, which shows the card without a picture.
constexpr std::string_view kCastFixture =
    R"({"cast":[{"name":"Mara Ellison","imdb":"nm9000001","profile":")" QUOR_SILHOUETTE(
        "2b3a55", "8fa3c8") R"("},)"
                            R"({"name":"Tomasz Reyes","imdb":"nm9000002","profile":")" QUOR_SILHOUETTE(
                                "4a2f3f", "c99ab0") R"("},)"
                                                    R"({"name":"Ines Okafor","imdb":"nm9000003"}]})";
#undef QUOR_SILHOUETTE
constexpr std::string_view kInfoFixture =
    R"({"info":[{"key":"Original title","value":"The Quiet Orbit"},{"key":"Genres","value":"Science Fiction, Drama"},)"
    R"({"key":"Directors","value":"Lena Vasquez"},{"key":"Runtime","value":"148 min"}]})";
constexpr std::string_view kEpisodeFixture =
    R"({"index":1,"title":"Pilot","label":"1. Pilot","description":"A chemistry teacher's life changes forever.","airDate":"2008-01-20"})";
// Has no poster field at all, for the sample of a card without a picture.
constexpr std::string_view kNoPosterFixture =
    R"({"imDbId":"tt0000000","title":"No poster title","year":1999,"genres":["Drama"]})";

// Dereferences the parse result without a test, so pass it only the constants above, and keep
// those valid JSON.
quor::json::Doc fixture(std::string_view text) { return *quor::json::Doc::parse(text); }

void intro(sbuf& sb) {
  sb_puts(sb,
          "<div class='quor-wrap sg-intro'><div class='sg-label'>Design system</div><h1 class='detail-title' "
          "style='font-size:clamp(1.6rem,3.4vw,2.3rem)'>DRAVE+ specimen</h1><p class='sg-desc' "
          "style='margin-top:8px;max-width:74ch'>Every component in one page, drawn from the API's own fixtures. Dark "
          "is the default; the toggle in the nav (or your OS colour scheme) switches to light. Resize under 700 px to "
          "see the bottom tab bar.</p></div>");
}

// Takes element 0 without looking at the size. That holds for arrays from jget_items, which yields
// null for an empty list.
const Value* first_of(const Value* array) { return array ? &(*array)[0] : nullptr; }

// Ratings are fractions such as 0.82, and -1 stands for no rating, so a true 0 stays distinct from
// a missing source or a value that is not a number.
double rating(const Value* ratings, std::string_view source) {
  if (!ratings || !ratings->IsObject()) return -1;
  const Value* v = quor::json::get_present(*ratings, source);
  return v && v->IsNumber() ? v->GetDouble() : -1;
}

void continue_block(sbuf& sb, const Value& m) {
  const Value* list = jget_items(m, "continue");
  // Without a list of started titles the featured ones fill the shelf, so the landscape cards can
  // still be seen.
  if (!list) list = jget_items(m, "featured");
  if (!list) return;
  quor_shelf_begin(sb, "Continue Watching", "resume where you left off", QUOR_SHELF_LANDSCAPE, quor_link("/account"));
  for (rapidjson::SizeType i = 0; i < list->Size() && i < 6; ++i) {
    card_extras extras;
    // Made-up progress that grows along the row, from 0.18 on the first card to 0.63 on the sixth,
    // to show the bar at different lengths.
    extras.progress = 0.18 + 0.09 * i;
    extras.sub = card_continue_sub((*list)[i]);
    quor_card(sb, (*list)[i], QUOR_SHELF_LANDSCAPE, "/title?id=%s", &extras);
  }
  quor_shelf_end(sb);
}

// Draws at most seven cards, however long the list is. The "See all" target is the same for each
// shelf drawn this way.
void poster_shelf(sbuf& sb, std::string_view title, std::string_view sub, const Value& items) {
  quor_shelf_begin(sb, title, sub, QUOR_SHELF_POSTER, quor_link("/browse?kind=movies"));
  for (rapidjson::SizeType i = 0; i < items.Size() && i < 7; ++i)
    quor_card(sb, items[i], QUOR_SHELF_POSTER, "/title?id=%s", nullptr);
  quor_shelf_end(sb);
}

// A component shown as a sample draws its page's heading (h1) as it does on its own page;
// here, under the specimen's own h1, the sample's heading is one level down.
void append_demoted(sbuf& sb, std::string_view fragment) {
  // Works on a copy, because the fragment is a view of the caller's buffer.
  std::string text(fragment);
  // The opening tag is matched without its ">", so a heading with attributes is changed too: "<h1
  // class='x'>" becomes "<h2 class='x'>".
  for (const auto& [from, to] : {std::pair<std::string_view, std::string_view>{"<h1", "<h2"}, {"</h1>", "</h2>"}}) {
    // The search goes on after the replacement, so text already changed is not looked at again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  sb_puts(sb, text);
}

void detail_block(sbuf& sb, const Value& featured) {
  sb_puts(sb,
          "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Detail layout</div><div "
          "class='sg-desc'>Backdrop header that fades into the page, poster, title, ratings row, pill buttons, chips, "
          "tabs, info grid and one episode row.</div></div></section>");
  // The block's description is already written by now, so an empty featured title leaves the label
  // without a sample below it.
  if (!featured.IsObject() || featured.ObjectEmpty()) return;
  const Value* ratings = quor::json::get_present(featured, "ratings");
  const std::string_view title = jget_str(featured, "title").value_or("Featured title");
  // Only the opening part of the hero goes into its own buffer, for the heading. The elements it
  // opens stay open in sb while ratings, buttons and chips are added, and quor_detail_hero_end
  // closes them.
  sbuf hero;
  quor_detail_hero_begin(hero, title, jget_str(featured, "pictureUrl").value_or(""),
                         jget_str(featured, "posterUrl").value_or(""), "Your mind is the scene of the crime.", "");
  append_demoted(sb, hero.view());
  quor_ratings_row(sb, rating(ratings, "Internet Movie Database"), rating(ratings, "Rotten Tomatoes"),
                   rating(ratings, "Metacritic"));
  sb_puts(sb, "<div class='hero-actions' style='margin-top:18px'>");
  // These links use a fixed title id, whatever title is featured, so the picture and the target
  // can belong to different titles.
  quor_button(sb, quor_link("/watch?id=tt1375666"), "Play", "play", "");
  quor_button(sb, quor_link("/title?id=tt1375666"), "More Info", "info", "ghost");
  sb_puts(sb, "</div>");
  const std::vector<quor_label> chips = {{"Action", quor_link("/browse?kind=movies&list=Action")},
                                         {"Adventure", quor_link("/browse?kind=movies&list=Adventure")},
                                         {"Sci-Fi", quor_link("/browse?kind=movies&list=Sci-Fi")}};
  quor_chips(sb, &chips, 2);
  quor_detail_hero_end(sb);

  sb_puts(sb, "<div class='quor-wrap'>");
  const std::vector<quor_label> tabs = {{"Overview", quor_link("/title?id=tt1375666")},
                                        {"Cast", quor_link("/title?id=tt1375666&tab=cast")},
                                        {"Episodes", quor_link("/title?id=tt1375666&tab=episodes")}};
  quor_tabs_begin(sb, &tabs, 0);
  quor_tabs_end(sb);
  // The document needs a name here: the grid is given a value inside it, which must stay alive
  // during the call.
  const quor::json::Doc info = fixture(kInfoFixture);
  quor_info_grid(sb, quor::json::get(info.root(), "info"));
  // The plot is optional, and a value that is not a string is passed over, since as_view is meant
  // for strings.
  if (const Value* plot = quor::json::get_present(featured, "plot"); plot && plot->IsString()) {
    sb_puts(sb, "<p class='plot'>");
    sb_html(sb, quor::json::as_view(*plot));
    sb_puts(sb, "</p>");
  }
  sb_puts(sb, "</div>");
  sb_puts(sb, "<div class='quor-wrap quor-sec'><h2 class='quor-sec-title'>Episodes</h2><div class='ep-list'>");
  // The temporary document lives until the end of this statement, which is long enough for the row
  // to be drawn.
  quor_episode_row(sb, fixture(kEpisodeFixture).root(), quor_link("/watch?id=tt0903747&s=1&e=1"));
  sb_puts(sb, "</div></div>");
}

void buttons_block(sbuf& sb) {
  sb_puts(sb,
          "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Buttons</div><div "
          "class='sg-desc'>Four variants: white primary, glass secondary, link and small.</div><div class='sg-row'>");
  // The samples link to "#", so pressing one stays on this page.
  quor_button(sb, "#", "Play", "play", "");
  quor_button(sb, "#", "Watchlist", "plus", "ghost");
  quor_button(sb, "#", "In Watchlist", "check", "ghost");
  quor_button(sb, "#", "More Info", "info", "ghost");
  quor_button(sb, "#", "See All", "", "link");
  quor_button(sb, "#", "Small", "", "small");
  sb_puts(sb, "</div></div></section>");
}

void card_states_block(sbuf& sb, const Value& featured) {
  sb_puts(sb,
          "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Card states</div><div "
          "class='sg-desc'>Badge, continue-watching progress bar, availability dots (yellow = on DRAVE+, green = high "
          "speed), and a card with no poster.</div><div class='shelf-row poster' style='width:min(100%,880px)'>");
  card_extras badge;
  badge.badge = "NEW";
  // The first title is used without a size test, so the caller must pass a non-empty array; the
  // second one is optional.
  quor_card(sb, featured[0], QUOR_SHELF_POSTER, "/title?id=%s", &badge);
  if (featured.Size() > 1) quor_card(sb, featured[1], QUOR_SHELF_POSTER, "/title?id=%s", nullptr);
  quor_card(sb, fixture(kNoPosterFixture).root(), QUOR_SHELF_POSTER, "/title?id=%s", nullptr);
  sb_puts(sb, "</div></div></section>");
  sb_puts(
      sb,
      "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Landscape card</div><div "
      "class='sg-desc'>16:9 tile used for Continue Watching, with the progress bar and the episode badge.</div><div "
      "class='shelf-row landscape' style='width:min(100%,760px)'>");
  // The same title as in the first poster card, now with badge and progress together, as a
  // half-watched episode would have them.
  card_extras episode;
  episode.badge = "S2 E4";
  episode.progress = 0.42;
  quor_card(sb, featured[0], QUOR_SHELF_LANDSCAPE, "/title?id=%s", &episode);
  sb_puts(sb, "</div></div></section>");
}

void tail_blocks(sbuf& sb) {
  sb_puts(sb,
          "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Empty state</div><div "
          "class='sg-desc'>Used inside a page when a shelf, search or list has nothing to show.</div>");
  // The empty state brings an h1 of its own, so it is drawn aside and lowered like the hero.
  sbuf empty;
  quor_empty(empty, "No titles found", "Try a different search term, or browse the full catalogue.",
             quor_link("/browse"), "Browse the catalogue");
  append_demoted(sb, empty.view());
  sb_puts(sb, "</div></section>");
  sb_puts(
      sb,
      "<section class='sg-block'><div class='quor-wrap'><div class='sg-label'>Error page</div><div "
      "class='sg-desc'>The 404 route (_fallback) renders this shape. <a style='color:var(--accent);font-weight:600' "
      "href='");
  sb_puts(sb, quor_link("/does-not-exist"));
  sb_puts(sb, "'>Open a real 404 &rsaquo;</a></div></div></section>");
}

}  // namespace

// The JSON is written by hand and names, labels and links go in without escaping, so the tables it
// reads must hold no quotes, backslashes or control characters.
std::string specimen_json() {
  sbuf sb;
  sb_puts(sb, "{\"ok\":true,\"route\":\"specimen\",\"version\":\"" QUOR_VERSION
              "\",\"theme\":\"quor_theme\",\"theme_key\":\"quor_"
              "theme\",\"tokens\":{\"bg\":\"#000000\",\"card\":\"#1c1c1e\",\"text\":\"#f5f5f7\",\"accent\":\"#0a84ff\","
              "\"font\":\"SF Pro stack\"},\"components\":[");
  // The flag puts a comma before each entry but the first, and is reset for the tabs further down.
  bool first = true;
  for (const char* c : COMPONENTS) {
    sb_printf(sb, "%s\"%s\"", first ? "" : ",", c);
    first = false;
  }
  sb_puts(sb, "],\"tabs\":[");
  first = true;
  for (const quor_tab& t : QUOR_TABS) {
    sb_printf(sb, "%s{\"id\":\"%s\",\"label\":\"%s\",\"href\":\"%s\"}", first ? "" : ",", t.id, t.label,
              quor_link(t.path).c_str());
    first = false;
  }
  // A string_view need not end in a zero byte, so it is printed with its length.
  const std::string_view auth = quor_auth_mode_name();
  sb_printf(sb, "],\"cards\":{\"version\":\"1.2.1\"},\"auth\":\"%.*s\",\"prefix\":\"%s\"}\n",
            static_cast<int>(auth.size()), auth.data(), quor_prefix().c_str());
  return sb.str();
}

// A model that is not an object still gives a page: the person shelf, the buttons and the closing
// blocks need nothing from it.
void specimen_page(sbuf& sb, const Value& m) {
  quor_page_begin(sb, kTitle, "");
  intro(sb);
  const bool object = m.IsObject();
  const Value* featured = object ? jget_items(m, "featured") : nullptr;
  if (object) {
    const Value* heroes = quor::json::get_present(m, "heroes");
    if (heroes && heroes->IsArray()) quor_hero(sb, heroes, "/title?id=%s");
    continue_block(sb, m);
    // The poster shelf shows the items of the first hero only, and is skipped when that hero is
    // not an object or has no items.
    if (const Value* hero = first_of(jget_items(m, "heroes")); hero && hero->IsObject())
      if (const Value* items = jget_items(*hero, "items"))
        poster_shelf(sb, "Poster shelf", "2:3 poster cards, hover lift + shadow", *items);
    if (const Value* shelves = jget_items(m, "shelves")) {
      for (const Value& shelf : shelves->GetArray()) {
        const Value* items = shelf.IsObject() ? jget_items(shelf, "items") : nullptr;
        if (!items) continue;
        poster_shelf(sb, jget_str(shelf, "title").value_or("Shelf"), "", *items);
        // One shelf is enough as a sample, so the loop ends at the first that has items; those
        // before it are passed over.
        break;
      }
    }
  }
  quor_shelf_begin(sb, "Person shelf", "round 1:1 cards, 104-132 px", QUOR_SHELF_PERSON, "");
  const quor::json::Doc cast = fixture(kCastFixture);
  card_extras actor;
  actor.sub = "Actor";
  // The "cast" array is read without a null test because it comes from the constant above, so
  // renaming that key means changing this line too.
  for (const Value& person : quor::json::get(cast.root(), "cast")->GetArray())
    quor_card(sb, person, QUOR_SHELF_PERSON, "/person?id=%s", &actor);
  quor_shelf_end(sb);
  // A non-null featured list has at least one title, which is what makes element 0 valid here and
  // in card_states_block.
  if (featured) detail_block(sb, (*featured)[0]);
  buttons_block(sb);
  if (featured) card_states_block(sb, *featured);
  tail_blocks(sb);
  quor_page_end(sb);
}

// The status counts only when the API answered. A 503, for example, gives "the API answered HTTP
// 503" followed by the remark that the /home fixture could not be parsed.
void specimen_missing_page(sbuf& sb, bool answered, int status) {
  quor_page_begin(sb, kTitle, "");
  intro(sb);
  std::string text;
  if (!answered) {
    text = "the DRAVE+ API did not answer";
  } else {
    if (status != 200) text = "the API answered HTTP " + std::to_string(status);
    text += " \xE2\x80\x94 the /home fixture could not be parsed";
  }
  if (text.empty()) text = "Set QUOR_API_URL to a running dravel-quor-api.";
  quor_empty(sb, "Specimen needs the API", text, quor_link("/"), "Back to Home");
  quor_page_end(sb);
}

}  // namespace quor::web
