/*
 * Writes the records of one title: the short basics object, the full title record and the OMDb
 * record, which goes into the full one as JSON text. The catalogue links its parts by index, so
 * credits, genres, providers, collections and related titles are looked up in its vectors along
 * the way. t.variant and t.index pick the odd forms some records take, such as numbers as text,
 * reversed seasons or an empty poster address, so a title keeps its form from call to call.
 */
#include <algorithm>
#include <cstdio>

#include "demo/logo_png.h"
#include "demo/records.h"

namespace demo {

namespace {

const Title& at(const Catalogue& c, int index) { return c.titles[static_cast<std::size_t>(index)]; }

std::string poster(const Links& links, const Title& t, std::string_view size = "w500") {
  return links.image(size, "poster", t.id);
}

std::string score(double v, int decimals) {
  char out[32];
  std::snprintf(out, sizeof out, "%.*f", decimals, v);
  return out;
}

// Names of the credits with one role, joined with ", ".
std::string names_with_role(const Catalogue& c, const Title& t, std::string_view role) {
  std::string out;
  for (const Credit& cr : t.credits) {
    if (cr.role != role) continue;
    if (!out.empty()) out += ", ";
    out += c.people[static_cast<std::size_t>(cr.person)].name;
  }
  return out;
}

// Whoever is neither director nor writer counts as an actor. Crew credits end the test before n++
// runs, so they use up no place: Director, A, Writer, B, C with most at 2 gives "A, B".
std::string actor_names(const Catalogue& c, const Title& t, std::size_t most) {
  std::string out;
  std::size_t n = 0;
  for (const Credit& cr : t.credits) {
    if (cr.role == "Director" || cr.role == "Writer" || n++ >= most) continue;
    if (!out.empty()) out += ", ";
    out += c.people[static_cast<std::size_t>(cr.person)].name;
  }
  return out;
}

void write_ratings(JsonOut& out, const Title& t, std::string_view key) {
  // A few titles carry their fractions as numeric strings, which readers accept too.
  const bool as_text = t.variant == 1;
  auto fraction = [&](std::string_view source, double v) {
    out.key(source);
    if (as_text)
      out.str(score(v, 2));
    else
      out.real(v);
  };
  out.key(key).obj();
  // Brings the three scales to fractions of 1: 8.4 of 10 becomes 0.84 and 91 percent 0.91. A
  // negative rt or metascore means there is none, and its member is left out.
  fraction("Internet Movie Database", t.imdb / 10);
  if (t.rt >= 0) fraction("Rotten Tomatoes", t.rt / 100.0);
  if (t.metascore >= 0) fraction("Metacritic", t.metascore / 100.0);
  out.end_obj();
}

void write_seasons(JsonOut& out, const Links& links, const Title& t) {
  out.key("seasons").arr();
  // The service lists the newest season first for some series; readers sort by number.
  std::vector<const Season*> order;
  // Collects pointers so that the reversal below leaves the catalogue's own order alone.
  for (const Season& s : t.seasons) order.push_back(&s);
  if (t.variant == 2) std::reverse(order.begin(), order.end());
  for (const Season* s : order) {
    // Season 2 of title X has the picture name "X-s2", and its episode 5 "X-s2e5".
    const std::string sid = t.id + "-s" + std::to_string(s->number);
    out.obj().i("season", s->number).s("name", "Season " + std::to_string(s->number));
    out.s("posterUrl", links.image("w500", "poster", sid)).s("airDate", s->air_date).s("description", s->description);
    out.key("episodes").arr();
    for (const Episode& e : s->episodes) {
      out.obj().i("episodeIndex", e.index).s("title", e.title).s("description", e.description).s("airDate", e.air_date);
      out.s("pictureUrl", links.image("w780", "still", sid + "e" + std::to_string(e.index)));
      // Runtime and playability come from the title, so they are the same for each episode of a
      // series.
      out.i("season", s->number).i("runtimeMinutes", t.runtime).b("canPlay", t.playable()).end_obj();
    }
    out.end_arr().end_obj();
  }
  out.end_arr();
}

}  // namespace

std::string id_list(const Catalogue& c, const std::vector<int>& titles) {
  std::string out;
  for (const int i : titles) {
    if (!out.empty()) out += ',';
    out += at(c, i).id;
  }
  return out;
}

void write_basics(JsonOut& out, const Catalogue& c, const Links& links, const Title& t, Casing casing) {
  const bool pascal = casing == Casing::Pascal;
  // Both names stand side by side at each call, so one body writes both casings and they can't
  // drift apart in order or content.
  auto name = [pascal](std::string_view camel, std::string_view pascal_name) { return pascal ? pascal_name : camel; };
  out.obj();
  out.s(name("imDbId", "IMDbId"), t.id);
  out.s(name("title", "Title"), t.name);
  out.s(name("originalTitle", "OriginalTitle"), t.original_name);
  out.i(name("year", "Year"), t.year);
  out.i(name("duration", "Duration"), t.runtime);
  out.s(name("plot", "Plot"), t.plot);
  // A handful of titles have no portrait poster; cards fall back to the landscape picture.
  out.s(name("posterUrl", "PosterUrl"), t.index % 50 == 7 ? std::string() : poster(links, t, "w342"));
  out.s(name("pictureUrl", "PictureUrl"), links.image("w780", "backdrop", t.id));
  out.b(name("isTVShow", "IsTVShow"), t.series);
  out.s(name("titleType", "TitleType"), t.type);
  out.key(name("genres", "Genres")).arr();
  for (const int g : t.genres) out.str(c.genres[static_cast<std::size_t>(g)]);
  out.end_arr();
  write_ratings(out, t, name("ratings", "Ratings"));
  out.end_obj();
}

std::string omdb_record(const Catalogue& c, const Links& links, const Title& t) {
  JsonOut o;
  o.obj().s("Title", t.name);
  // A series that has ended gives "2015–2019"; with end_year 0 the dash stays open, as in "2015–".
  o.s("Year", t.series ? std::to_string(t.year) + "–" + (t.end_year ? std::to_string(t.end_year) : "")
                       : std::to_string(t.year));
  o.s("Rated", t.rated).s("Released", t.variant == 3 ? "N/A" : t.released);
  o.s("Runtime", std::to_string(t.runtime) + " min").s("Genre", c.genre_names(t, ", "));
  // A series shows "N/A" here even if it has director credits, while the title record lists them.
  o.s("Director", t.series ? "N/A" : names_with_role(c, t, "Director")).s("Writer", names_with_role(c, t, "Writer"));
  o.s("Actors", actor_names(c, t, 3)).s("Plot", t.plot).s("Language", t.language).s("Country", t.country);
  o.s("Awards", t.awards).s("Poster", poster(links, t, "w300"));
  o.key("Ratings").arr();
  o.obj().s("Source", "Internet Movie Database").s("Value", score(t.imdb, 1) + "/10").end_obj();
  if (t.rt >= 0) o.obj().s("Source", "Rotten Tomatoes").s("Value", std::to_string(t.rt) + "%").end_obj();
  if (t.metascore >= 0) o.obj().s("Source", "Metacritic").s("Value", std::to_string(t.metascore) + "/100").end_obj();
  o.end_arr();
  o.s("Metascore", t.metascore >= 0 ? std::to_string(t.metascore) : "N/A");
  o.s("imdbRating", score(t.imdb, 1)).s("imdbVotes", std::to_string(t.votes)).s("imdbID", t.id);
  o.s("Type", t.series ? "series" : "movie");
  if (t.series) o.s("totalSeasons", std::to_string(t.seasons.size()));
  o.s("BoxOffice", t.box_office).s("Response", "True").end_obj();
  return o.text();
}

// Writes the full record. A missing value takes different forms here: endYear, collection and at
// times extension1 are null, posterUrl is an empty string, and logoBase64 and seasons are left
// out, so readers must cope with each.
void write_title_record(JsonOut& out, const Catalogue& c, const Links& links, const Title& t) {
  out.obj();
  out.s("imDbId", t.id).s("title", t.name).s("originalTitle", t.original_name).s("titleType", t.type);
  out.b("isTVShow", t.series).i("startYear", t.year);
  out.key("endYear");
  if (t.end_year > 0)
    out.num(t.end_year);
  else
    out.null();
  out.i("runtimeMinutes", t.runtime);
  // The same rule as in write_basics, so the titles with index 7, 57, 107 and so on lack a poster
  // in both; the OMDb record still names one.
  out.s("posterUrl", t.index % 50 == 7 ? std::string() : poster(links, t));
  out.s("pictureUrl", links.image("w1280", "backdrop", t.id));
  out.s("plot", t.plot).s("tagLine", t.tagline);
  out.s("directors", names_with_role(c, t, "Director")).s("writers", names_with_role(c, t, "Writer"));
  out.s("genres", c.genre_names(t, ","));
  out.s("stars", actor_names(c, t, 4));
  if (t.logo) out.s("logoBase64", logo_png_base64(t.name));
  out.key("imDbRating");
  if (t.variant == 1)
    out.str(score(t.imdb, 1));
  else
    out.real(t.imdb);
  out.i("imDbRatingVotes", t.votes);
  // Without an OMDb record, an even variant sends the text "N/A" and an odd one null.
  if (t.omdb)
    out.s("extension1", omdb_record(c, links, t));
  else if (t.variant % 2 == 0)
    out.s("extension1", "N/A");
  else
    out.key("extension1").null();

  out.key("videos").arr();
  for (const Video& v : t.videos)
    out.obj().s("site", v.site).s("type", v.type).s("key", v.key).s("name", t.name + " " + v.type).end_obj();
  out.end_arr();

  out.key("watchProviders").arr();
  // providers and provider_types run in parallel and must have equal length. A provider gets one
  // entry per country, all with the same priority: the second provider in three countries gives
  // three entries of priority 2.
  for (std::size_t i = 0; i < t.providers.size(); ++i) {
    const Provider& p = c.providers[static_cast<std::size_t>(t.providers[i])];
    for (const std::string& country : p.countries) {
      out.obj().s("countryCode", country).s("providerId", std::to_string(p.id)).s("providerName", p.name);
      out.s("myProperty", links.image("w92", "provider", "p" + std::to_string(p.id)));
      out.s("watchType", t.provider_types[i]).i("displayPriority", static_cast<int>(i) + 1).end_obj();
    }
  }
  out.end_arr();

  out.key("casts").arr();
  for (const Credit& cr : t.credits) {
    const Person& p = c.people[static_cast<std::size_t>(cr.person)];
    out.obj().s("name", p.name).s("characterOrRole", cr.role).s("idOrName", p.nm);
    out.s("poster", links.image("w185", "profile", p.nm)).end_obj();
  }
  out.end_arr();

  out.key("pictures").arr();
  int landscape = 0, portrait = 0;
  while (landscape < t.landscape_pictures || portrait < t.portrait_pictures) {
    // Mixes the two kinds until both counts are met: a portrait is due when the number written so
    // far leaves 1 on division by 3. Four landscape and two portrait pictures come out as L, P, L,
    // L, P, L. When one kind runs out, the other fills the rest.
    const bool take_landscape =
        landscape < t.landscape_pictures && (portrait >= t.portrait_pictures || (landscape + portrait) % 3 != 1);
    // Each kind counts from 1, so names run "-l1", "-l2" and "-p1", and the first of each is
    // marked "en" below.
    const int n = take_landscape ? ++landscape : ++portrait;
    out.obj().s("url", links.image("original", "picture", t.id + (take_landscape ? "-l" : "-p") + std::to_string(n)));
    out.i("width", take_landscape ? 1920 : 1000).i("height", take_landscape ? 1080 : 1500);
    out.s("language", n == 1 ? "en" : "").end_obj();
  }
  out.end_arr();

  out.key("relatedIMDbIds").arr();
  for (const int r : t.related) out.str(at(c, r).id);
  out.end_arr();

  out.key("collection");
  // A negative index means no collection; it must be tested before the lookup, as the cast to
  // size_t would turn it into a huge index.
  if (t.collection >= 0) {
    const Collection& col = c.collections[static_cast<std::size_t>(t.collection)];
    const std::string cid = "c" + std::to_string(col.id);
    out.obj().i("id", col.id).s("name", col.name);
    out.s("poster", links.image("w500", "poster", cid)).s("backdrop", links.image("w1280", "backdrop", cid));
    out.key("imDbs").arr();
    for (const int m : col.titles) out.str(at(c, m).id);
    out.end_arr().end_obj();
  } else {
    out.null();
  }
  if (t.series) write_seasons(out, links, t);
  out.end_obj();
}

}  // namespace demo
