/*
 * Answers a picture address with SVG text made on the spot. render_image has describe look the id
 * up in the catalogue, which gives a Picture (natural size, texts, style flags) or nothing;
 * image_size then fits the requested size to the natural one, and svg draws the result, passing
 * pictures marked as scenery on to scenery_svg. Colours come from a hash of the kind and id, never
 * of the size. An empty result at any step means there is no such picture, and no state is kept
 * between calls.
 */
#include "demo/images.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/text_ids.h"

namespace demo {

namespace {

// What the drawing code needs to know, independent of the requested size. describe never sets both
// flags. For scenery the title is used just as the aria-label and the subtitle is not drawn.
struct Picture {
  PixelSize natural;
  std::string title;
  std::string subtitle;
  bool transparent = false;  // logos: text only
  bool scenery = false;      // backdrops and stills: a picture without any text
};

// With "original" these are the output size; otherwise only their ratio counts, so a portrait at
// "w342" comes out as 342 x 513.
constexpr PixelSize kPortrait{1000, 1500};
constexpr PixelSize kLandscape{1920, 1080};

// Takes the whole text or nothing: from_chars stops at the first character that is not part of the
// number, so "12a" is refused by the end check, and a value too big for int by the error code. A
// minus sign is accepted, so callers check the range themselves.
std::optional<int> number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// "tt7100001-s2e3" -> ("tt7100001", "s2e3"); no suffix -> ("tt7100001", "").
std::pair<std::string_view, std::string_view> split_id(std::string_view id) {
  // Only the first dash splits; later ones stay in the suffix. "tt7100001-" gives an empty suffix
  // and so counts as the title itself.
  const auto dash = id.find('-');
  if (dash == std::string_view::npos) return {id, {}};
  return {id.substr(0, dash), id.substr(dash + 1)};
}

// The years under a title: a film gives "2019", a series "2019–" while end_year is 0, "2019" when
// it ended in its first year, and "2019–2022" otherwise.
std::string title_line(const Title& t) {
  if (!t.series) return std::to_string(t.year);
  return std::to_string(t.year) + (t.end_year == 0        ? "–"
                                   : t.end_year == t.year ? ""
                                                          : "–" + std::to_string(t.end_year));
}

// The season of a series by its number (0 is the specials), or null.
const Season* season_of(const Title& t, int number) {
  for (const Season& s : t.seasons)
    if (s.number == number) return &s;
  return nullptr;
}

// The suffix after the dash says which picture of the title is meant: none for the main poster,
// backdrop and logo, "s2" for a season poster, "s2e3" for an episode still, "l4" or "p4" for a
// numbered picture. A kind and suffix that do not go together give nothing.
std::optional<Picture> describe_title(const Catalogue& c, std::string_view kind, std::string_view id) {
  const auto [base, suffix] = split_id(id);
  const Title* t = c.title(base);
  if (!t) return std::nullopt;
  if (kind == "poster" && suffix.empty()) return Picture{kPortrait, t->name, title_line(*t)};
  if (kind == "backdrop" && suffix.empty()) return Picture{kLandscape, t->name, title_line(*t), false, true};
  if (kind == "logo" && suffix.empty()) return Picture{{1000, 250}, t->name, {}, true};
  if (kind == "poster" && suffix.starts_with("s")) {
    const auto season = number(suffix.substr(1));
    if (!season || !season_of(*t, *season)) return std::nullopt;
    return Picture{kPortrait, t->name, *season == 0 ? std::string("Specials") : "Season " + std::to_string(*season)};
  }
  if (kind == "still" && suffix.starts_with("s")) {
    const auto e = suffix.find('e');
    if (e == std::string_view::npos) return std::nullopt;
    // In "s2e3" the 'e' is at index 2, so one character, "2", is the season and the rest, "3", the
    // episode. As the suffix starts with 's', the 'e' is at index 1 or later and e - 1 cannot wrap
    // round; "se3" leaves an empty season, which number refuses.
    const auto season = number(suffix.substr(1, e - 1));
    const auto episode = number(suffix.substr(e + 1));
    const Season* found = season ? season_of(*t, *season) : nullptr;
    if (!found || !episode) return std::nullopt;
    const auto& eps = found->episodes;
    // Episodes are addressed by their position in the list, counted from 1, so this check must
    // come before the index below.
    if (*episode < 1 || *episode > static_cast<int>(eps.size())) return std::nullopt;
    return Picture{{1280, 720},
                   eps[static_cast<std::size_t>(*episode - 1)].title,
                   t->name + " · S" + std::to_string(*season) + " E" + std::to_string(*episode),
                   false,
                   true};
  }
  // 'l' numbers the landscape pictures and 'p' the portrait ones, each from 1 to the title's own
  // count. Landscape ones are drawn as scenery, portrait ones with the title and "Still n".
  if (kind == "picture" && suffix.size() >= 2 && (suffix[0] == 'l' || suffix[0] == 'p')) {
    const auto n = number(suffix.substr(1));
    const bool landscape = suffix[0] == 'l';
    if (!n || *n < 1 || *n > (landscape ? t->landscape_pictures : t->portrait_pictures)) return std::nullopt;
    return Picture{landscape ? kLandscape : kPortrait, t->name, "Still " + std::to_string(*n), false, landscape};
  }
  return std::nullopt;
}

// The start of the id selects the list to search. An id with "tt" is settled here whatever its
// kind; the other prefixes also need a fitting kind, so an avatar id such as "carol" passes the
// "c" test and reaches the avatar case.
std::optional<Picture> describe(const Catalogue& c, std::string_view kind, std::string_view id) {
  if (id.starts_with("tt")) return describe_title(c, kind, id);
  if (id.starts_with("nm") && kind == "profile") {
    const auto [base, suffix] = split_id(id);
    const Person* p = c.person(base);
    if (!p) return std::nullopt;
    // The suffix is only checked against the person's picture count and does not change the texts.
    // The pictures of one person still differ, because the full id goes into the colour key.
    if (!suffix.empty()) {
      const auto n = number(suffix);
      if (!n || *n < 1 || *n > p->pictures) return std::nullopt;
    }
    return Picture{{800, 1200}, p->name, p->department};
  }
  if (id.starts_with("c") && (kind == "poster" || kind == "backdrop")) {
    const auto n = number(id.substr(1));
    // Testing n inside the loop makes an id whose number cannot be read match no entry, so it ends
    // in the empty result below.
    for (const Collection& col : c.collections)
      if (n && col.id == *n)
        return Picture{kind == "poster" ? kPortrait : kLandscape, col.name, "Collection", false, kind == "backdrop"};
    return std::nullopt;
  }
  if (id.starts_with("s") && kind == "logo") {
    const auto n = number(id.substr(1));
    for (const Spotlight& s : c.spotlights)
      if (n && s.number == *n) return Picture{{1000, 250}, s.title, {}, true};
    return std::nullopt;
  }
  if (id.starts_with("p") && kind == "provider") {
    const auto n = number(id.substr(1));
    for (const Provider& p : c.providers)
      if (n && p.id == *n) return Picture{{300, 300}, p.name, {}};
    return std::nullopt;
  }
  // Avatars need no catalogue entry: an id of 1 to 40 ASCII letters, digits and dashes will do,
  // and its first character, in upper case, is the picture. The size test comes before id[0] is
  // read.
  if (kind == "avatar" && !id.empty() && id.size() <= 40 && std::all_of(id.begin(), id.end(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-';
      }))
    return Picture{{320, 320},
                   std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(id[0])))),
                   {}};  // a letter avatar
  return std::nullopt;
}

// Converts hue in degrees, saturation and lightness (both 0 to 1) to "#rrggbb". The hue picks one
// of six 60-degree sectors, which decides the channels that get c and x; m then lifts all three to
// the wanted lightness. For 60, 0.5, 0.5: c = 0.5, x = 0.5, m = 0.25, giving "#bfbf40". Callers
// may pass hues above 360, which wrap, but not negative ones.
std::string hsl_hex(int hue, double sat, double light) {
  const double c = (1 - std::abs(2 * light - 1)) * sat;
  const double h = (hue % 360) / 60.0;
  const double x = c * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = c;
    g = x;
  } else if (h < 2) {
    r = x;
    g = c;
  } else if (h < 3) {
    g = c;
    b = x;
  } else if (h < 4) {
    g = x;
    b = c;
  } else if (h < 5) {
    r = x;
    b = c;
  } else {
    r = c;
    b = x;
  }
  const double m = light - c / 2;
  char out[8];
  std::snprintf(out, sizeof out, "#%02x%02x%02x", static_cast<int>((r + m) * 255 + 0.5),
                static_cast<int>((g + m) * 255 + 0.5), static_cast<int>((b + m) * 255 + 0.5));
  return out;
}

// Serves both element text and the quoted aria-label, hence the quote characters. Other bytes pass
// unchanged, so UTF-8 text stays intact.
void xml_escape(std::string& out, std::string_view text) {
  for (const char ch : text) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += ch;
    }
  }
}

// Characters, not bytes: continuation bytes of UTF-8 do not count.
std::size_t glyphs(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char ch) { return (ch & 0xC0) != 0x80; }));
}

// Fills lines greedily and breaks only at spaces, so a word longer than the width gets an overlong
// line of its own. With width 12, "The Long Way Home" becomes "The Long Way" (exactly 12) and
// "Home".
std::vector<std::string> wrap(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto space = text.find(' ', pos);
    const std::string_view word =
        text.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
    pos = space == std::string_view::npos ? text.size() : space + 1;
    // Leading, trailing or doubled spaces produce empty words, which must not add spaces to the
    // line.
    if (word.empty()) continue;
    if (!line.empty() && glyphs(line) + 1 + glyphs(word) > width) {
      lines.push_back(std::move(line));
      // A moved-from string has no guaranteed content, so it is emptied before reuse.
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  // Text beyond four lines is dropped, and the ellipsis on the fourth shows it.
  if (lines.size() > 4) {
    lines.resize(4);
    lines.back() += "…";
  }
  return lines;
}

// A landscape without text: sky, a sun and two ranges of hills, coloured from the picture's
// key, so every backdrop differs and overlay text stays readable at any width.
std::string scenery_svg(const Picture& pic, PixelSize size, std::uint64_t hash) {
  const int w = size.width, h = size.height;
  const int hue = static_cast<int>(hash % 360);
  // Each position takes its own bits of the hash so that they vary separately. The sun lands at 55
  // to 89 percent of the width and 22 to 41 percent of the height, the crest at 55 to 69 percent
  // of the height.
  const double sun_x = w * (0.55 + static_cast<double>((hash >> 12) % 35) / 100.0);
  const double sun_y = h * (0.22 + static_cast<double>((hash >> 20) % 20) / 100.0);
  const double crest = h * (0.55 + static_cast<double>((hash >> 28) % 15) / 100.0);
  std::string out;
  char buf[768];
  std::snprintf(buf, sizeof buf,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "role=\"img\" aria-label=\"",
                w, h, w, h);
  out += buf;
  xml_escape(out, pic.title);
  out += "\"><defs><linearGradient id=\"s\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
         hsl_hex(hue, 0.5, 0.22) + "\"/><stop offset=\"1\" stop-color=\"" + hsl_hex(hue + 30, 0.6, 0.55) +
         "\"/></linearGradient></defs><rect width=\"100%\" height=\"100%\" fill=\"url(#s)\"/>";
  // SVG paints in document order: the sun first, then the far hills over it, then the darker near
  // hills, which start 12 percent of the height lower. Each path waves from the left edge to the
  // right and closes along the bottom.
  std::snprintf(buf, sizeof buf,
                "<circle cx=\"%.0f\" cy=\"%.0f\" r=\"%.0f\" fill=\"%s\" fill-opacity=\"0.85\"/>"
                "<path d=\"M0 %.0f Q%.0f %.0f %.0f %.0f T%d %.0f V%d H0Z\" fill=\"%s\"/>"
                "<path d=\"M0 %.0f Q%.0f %.0f %.0f %.0f T%d %.0f V%d H0Z\" fill=\"%s\"/>",
                sun_x, sun_y, h * 0.09, hsl_hex(hue + 40, 0.9, 0.75).c_str(), crest, w * 0.25, crest - h * 0.12,
                w * 0.5, crest, w, crest - h * 0.05, h, hsl_hex(hue + 200, 0.35, 0.28).c_str(), crest + h * 0.12,
                w * 0.3, crest + h * 0.02, w * 0.6, crest + h * 0.14, w, crest + h * 0.08, h,
                hsl_hex(hue + 210, 0.4, 0.14).c_str());
  out += buf;
  out += "</svg>";
  return out;
}

std::string svg(const Picture& pic, PixelSize size, std::string_view key) {
  if (pic.scenery) return scenery_svg(pic, size, quor_hash(key));
  const int w = size.width, h = size.height;
  const bool portrait = h > w;
  const std::uint64_t hash = quor_hash(key);
  const int hue = static_cast<int>(hash % 360);
  // Characters per line before wrapping, by shape: the narrower the picture, the sooner a title
  // breaks.
  const std::size_t columns = pic.transparent ? 30 : portrait ? 12 : w == h ? 10 : 22;
  const auto lines = wrap(pic.title, columns);
  std::size_t longest = 1;
  for (const auto& l : lines) longest = std::max(longest, glyphs(l));
  // The font is the smaller of what fits the width, at 0.66 of the font size per character, and
  // what fits the height, at 1.25 per line. Counting at least 5 characters keeps very short titles
  // from growing huge. At 342 x 513, two lines of at most 12 characters with a subtitle give about
  // 36.3 by width and 105.6 by height, so 36.3 is used.
  const double by_width = w * 0.84 / (static_cast<double>(std::max<std::size_t>(longest, 5)) * 0.66);
  const double by_height = h * 0.7 / (static_cast<double>(lines.size()) * 1.25 + (pic.subtitle.empty() ? 0 : 0.9));
  const double font = std::max(4.0, std::min(by_width, by_height));
  const double block = static_cast<double>(lines.size()) * font * 1.25;
  // SVG places text by its baseline, so the first line sits one font size below the top of the
  // centred block.
  double y = (h - block - (pic.subtitle.empty() ? 0 : font)) / 2 + font;

  std::string out;
  out.reserve(1024);
  char head[256];
  std::snprintf(head, sizeof head,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\" "
                "role=\"img\" aria-label=\"",
                w, h, w, h);
  out += head;
  xml_escape(out, pic.title);
  out += "\">";
  if (!pic.transparent) {
    out += "<defs><linearGradient id=\"g\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
           hsl_hex(hue, 0.55, 0.42) + "\"/><stop offset=\"1\" stop-color=\"" + hsl_hex(hue + 50, 0.6, 0.14) +
           "\"/></linearGradient></defs><rect width=\"100%\" height=\"100%\" fill=\"url(#g)\"/>";
  }
  // Logos have no background of their own, so a dark outline keeps the white text visible on light
  // pages; paint-order puts it beneath the fill.
  const char* paint = pic.transparent ? " stroke=\"#000\" stroke-opacity=\"0.55\" paint-order=\"stroke\"" : "";
  for (const auto& line : lines) {
    char text[320];
    std::snprintf(
        text, sizeof text,
        "<text x=\"%d\" y=\"%.1f\" font-family=\"Georgia,'DejaVu Serif',serif\" font-size=\"%.1f\" font-weight=\"700\" "
        "fill=\"#fff\" text-anchor=\"middle\"%s stroke-width=\"%.1f\">",
        w / 2, y, font, paint, font / 12);
    out += text;
    // The line is appended directly to the output, so its length cannot overflow the fixed buffer
    // above.
    xml_escape(out, line);
    out += "</text>";
    y += font * 1.25;
  }
  if (!pic.subtitle.empty()) {
    char text[256];
    std::snprintf(
        text, sizeof text,
        "<text x=\"%d\" y=\"%.1f\" font-family=\"Helvetica,Arial,sans-serif\" font-size=\"%.1f\" fill=\"#fff\" "
        "fill-opacity=\"0.8\" text-anchor=\"middle\">",
        w / 2, y + font * 0.2, font * 0.55);
    out += text;
    xml_escape(out, pic.subtitle);
    out += "</text>";
  }
  out += "</svg>";
  return out;
}

}  // namespace

// The number fixes one side and the natural ratio gives the other, rounded and at least 1: "h632"
// for 800 x 1200 gives 421 x 632. The limits 16 and 4000 apply to the named side only, and
// "original" skips them.
std::optional<PixelSize> image_size(std::string_view size, PixelSize natural) {
  if (size == "original") return natural;
  if (size.size() < 2 || (size[0] != 'w' && size[0] != 'h')) return std::nullopt;
  const auto n = number(size.substr(1));
  if (!n || *n < 16 || *n > 4000) return std::nullopt;
  const double ratio = static_cast<double>(natural.height) / natural.width;
  if (size[0] == 'w') return PixelSize{*n, std::max(1, static_cast<int>(*n * ratio + 0.5))};
  return PixelSize{std::max(1, static_cast<int>(*n / ratio + 0.5)), *n};
}

// The picture must be described first, since the size depends on its natural size.
std::optional<std::string> render_image(const Catalogue& catalogue, std::string_view size, std::string_view kind,
                                        std::string_view id) {
  const auto pic = describe(catalogue, kind, id);
  if (!pic) return std::nullopt;
  const auto pixels = image_size(size, pic->natural);
  if (!pixels) return std::nullopt;
  // The key leaves the size out, so a picture keeps its colours at every size.
  return svg(*pic, *pixels, std::string(kind) + "/" + std::string(id));
}

}  // namespace demo
