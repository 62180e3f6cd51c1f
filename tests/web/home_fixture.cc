/*
 * Builds a repeatable home model as JSON, and the pictures it points at, from plain card numbers:
 * the same options give the same text. make_home_model walks heroes, shelves, featured titles and
 * continue cards in turn and has card() append each object to one shared buffer, so commas and
 * brackets must be written in exact order. Ids, titles, flags and ratings follow from the card
 * number by remainders. fixture_picture_svg goes the other way: it reads the number back out of a
 * picture's file name, so a poster shows the title its card has.
 */
#include "tests/web/home_fixture.h"

#include <cstdio>

#include "common/sbuf.h"

namespace {

// fixture_title indexes this table with n % 16 and the next one with a remainder of 15, so those
// divisors must change together with the number of words.
constexpr const char* kFirst[] = {"Silent", "Crimson", "Last",   "Hidden",   "Broken", "Golden", "Distant",  "Electric",
                                  "Quiet",  "Wild",    "Hollow", "Midnight", "Paper",  "Iron",   "Northern", "Velvet"};
constexpr const char* kSecond[] = {"Harbor",  "Orbit",   "Garden",  "Signal", "Empire", "River", "Frontier", "Echo",
                                   "Horizon", "Lantern", "Circuit", "Meadow", "Atlas",  "Tide",  "Canyon"};
constexpr const char* kGenres[] = {"Action",  "Drama",     "Comedy",      "Sci-Fi", "Thriller",
                                   "Romance", "Animation", "Documentary", "Crime",  "Fantasy"};
constexpr const char* kShelfTitles[] = {"New to DRAVE+",        "High Speed Server", "In Cinemas Now",
                                        "On the Air This Week", "Award Winners",     "Late Night Picks",
                                        "Family Favourites",    "Hidden Gems"};

// Pads to seven digits: 12 gives "tt0000012". Any int fits the 16 bytes.
std::string id_of(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "tt%07d", n);
  return buf;
}

// `seconds` > 0 writes a continue card's duration (in seconds) instead of minutes.
void card(sbuf& sb, int n, const HomeFixtureOptions& o, int seconds = 0) {
  const std::string id = id_of(n);
  const bool tv = n % 5 == 0;
  sb_printf(sb, "{\"imdb\":\"%s\",\"imDbId\":\"%s\",\"inDraveQuor\":%s,\"inHighSpeed\":%s,\"title\":\"", id.c_str(),
            id.c_str(), n % 3 ? "true" : "false", n % 4 == 0 ? "true" : "false");
  // The quotes round the title belong to the literals before and after this call.
  sb_json(sb, fixture_title(n));
  sb_printf(sb,
            "\",\"poster\":\"%s/t/p/original/poster-%s.svg\",\"posterUrl\":\"%s/t/p/original/poster-%s.svg\","
            "\"pictureUrl\":\"%s/t/p/original/picture-%s.svg\",\"plot\":\"",
            o.image_base.c_str(), id.c_str(), o.image_base.c_str(), id.c_str(), o.image_base.c_str(), id.c_str());
  // The & and <before> are there raw: valid in JSON, but a page showing the plot has to escape
  // them.
  sb_puts(sb, "A small crew follows a signal to the edge of the map & finds out who sent it <before> it is too late.");
  // Years run from 1990 to 2024 and minutes from 85 to 154. The two genres are three apart in a
  // table of ten, so they always differ.
  sb_printf(sb, "\",\"year\":%d,\"duration\":%d,\"tv\":%d,\"isTVShow\":%s,\"genres\":[\"%s\",\"%s\"],", 1990 + n % 35,
            seconds > 0 ? seconds : 85 + n % 70, tv ? 1 : 0, tv ? "true" : "false", kGenres[n % 10],
            kGenres[(n + 3) % 10]);
  // Scores are fractions of one, the rating is out of ten: card 12 gets 0.67 and 6.7.
  const double imdb = 0.55 + (n % 40) / 100.0;
  sb_printf(
      sb,
      "\"ratings\":{\"Internet Movie Database\":%.2f,\"Rotten Tomatoes\":%.2f,\"Metacritic\":%.2f},\"rating\":%.1f,"
      "\"hosted\":%d}",
      imdb, 0.5 + (n % 50) / 100.0, 0.45 + (n % 45) / 100.0, imdb * 10, n % 2);
}

}  // namespace

std::string fixture_title(int n) {
  // Card 21 takes word 5 and word 21 / 16 = 1, and divides by 7: "The Golden Orbit II". n must not
  // be negative, or the index leaves the table.
  return std::string("The ") + kFirst[n % 16] + " " + kSecond[(n / 16) % 15] + (n % 7 == 0 ? " II" : "");
}

std::string make_home_model(const HomeFixtureOptions& o) {
  sbuf sb;
  sb_puts(sb, "{\"ok\":true,\"generated\":\"2026-01-01T00:00:00Z\",\"profile\":0,\"heroes\":[");
  // One counter runs through heroes and shelves, so no id repeats between them. With the default
  // options heroes take 1 to 30 and shelves 31 to 158, clear of the featured titles from 500 and
  // the continue cards from 700.
  int next = 1;
  for (int h = 0; h < o.heroes; ++h) {
    sb_printf(sb, "%s{\"title\":\"Spotlight %d\",\"logo\":\"\",\"items\":[", h ? "," : "", h + 1);
    for (int i = 0; i < 5; ++i) {
      if (i) sb_puts(sb, ",");
      card(sb, next++, o);
    }
    sb_puts(sb, "]}");
  }
  sb_puts(sb, "],\"shelves\":[");
  for (int s = 0; s < o.shelves; ++s) {
    // Past the eight fixed titles the name is made up: shelf 8 becomes "Crime Collection 8".
    const std::string title =
        s < 8 ? kShelfTitles[s] : std::string(kGenres[s % 10]) + " Collection " + std::to_string(s);
    sb_printf(sb, "%s{\"id\":\"row-%d\",\"group\":\"%s\",\"title\":\"", s ? "," : "", s,
              s % 3 == 2 ? "Series" : "list");
    sb_json(sb, title);
    sb_printf(sb, "\",\"count\":%d,\"shown\":%d,\"items\":[", o.cards + 10, o.cards);
    for (int c = 0; c < o.cards; ++c) {
      if (c) sb_puts(sb, ",");
      card(sb, next++, o);
    }
    sb_puts(sb, "]}");
  }
  sb_puts(sb, "],\"featured\":[");
  for (int f = 0; f < o.featured; ++f) {
    if (f) sb_puts(sb, ",");
    card(sb, 500 + f, o);
  }
  sb_puts(sb, "],\"genres\":[],\"playlists\":[],\"stats\":{},\"embed\":false,\"cached\":false");
  if (o.continues > 0) {
    sb_puts(sb, ",\"continue\":[");
    for (int c = 0; c < o.continues; ++c) {
      if (c) sb_puts(sb, ",");
      card(sb, 700 + c, o, 5400);
      sb.len -= 1;  // reopen the card object to add the progress members
      // Closes the brace dropped above, which works only while card() ends its text with "}". Card
      // 1 is at 1600 of 5400 seconds, a fraction of 0.30; from the sixth card on it would pass 1.
      sb_printf(sb, ",\"position\":%d,\"season\":%d,\"episode\":%d,\"fraction\":%.2f}", 600 + c * 1000, c % 2 ? 1 : 0,
                c % 2 ? c + 1 : 0, (600 + c * 1000) / 5400.0);
    }
    sb_puts(sb, "]");
  }
  sb_puts(sb, "}");
  return sb.str();
}

std::string fixture_picture_svg(std::string_view name, std::string_view size) {
  unsigned hash = 2166136261u;
  // Unsigned arithmetic wraps, so a name gives the same hash, and so the same two hues, on each
  // call.
  for (char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const bool poster = name.starts_with("poster");
  const int w = poster ? 400 : 1280, h = poster ? 600 : 720;
  // "poster-tt0000012.svg" gives 12, the number id_of() was called with; leading zeros add
  // nothing.
  int n = 0;
  for (char c : name)
    if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
  sbuf sb;
  sb_printf(sb,
            "<svg xmlns='http://www.w3.org/2000/svg' width='%d' height='%d' viewBox='0 0 %d %d'>"
            "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'><stop offset='0' stop-color='hsl(%u,55%%,42%%)'/>"
            "<stop offset='1' stop-color='hsl(%u,60%%,14%%)'/></linearGradient></defs>"
            "<rect width='100%%' height='100%%' fill='url(#g)'/>"
            "<circle cx='%d' cy='%d' r='%d' fill='rgba(255,255,255,.08)'/>",
            w, h, w, h, hash % 360, (hash / 360) % 360, w * 3 / 4, h / 3, h / 3);
  if (poster) {  // backdrops carry no text, as real ones do not
    sb_printf(sb,
              "<text x='%d' y='%d' font-family='DejaVu Sans,sans-serif' font-size='34' font-weight='700' fill='#fff' "
              "opacity='.9'>",
              w / 14, h - 70);
    sb_html(sb, fixture_title(n));
    sb_printf(
        sb, "</text><text x='%d' y='%d' font-family='DejaVu Sans,sans-serif' font-size='20' fill='#fff' opacity='.55'>",
        w / 14, h - 34);
    sb_html(sb, size);
    sb_puts(sb, "</text>");
  }
  sb_puts(sb, "</svg>");
  return sb.str();
}
