/*
 * Writes the home page reply as one JSON object: lists, playlists and genre rows, spotlights,
 * basics records and the level-30 list. Each title list of the catalogue passes through Shown
 * first, and what is left keeps its order, mostly as comma-joined ids. Named lists and spotlights
 * that end up empty are skipped.
 */
#include "demo/records.h"

namespace demo {

namespace {

// The titles of a list a profile may see.
class Shown {
 public:
  // Keeps a reference to the catalogue, which must outlive this object.
  Shown(const Catalogue& c, bool family_only) : c_(c), family_only_(family_only) {}
  std::vector<int> operator()(const std::vector<int>& titles) const {
    if (!family_only_) return titles;
    std::vector<int> out;
    for (const int t : titles)
      if (family_title(c_, c_.titles[static_cast<std::size_t>(t)])) out.push_back(t);
    return out;
  }

 private:
  const Catalogue& c_;
  bool family_only_;
};

void write_playlists(JsonOut& out, const Catalogue& c, std::string_view id, const std::vector<NamedList>& playlists,
                     const Shown& shown) {
  // The playlists travel as JSON text inside a string: the array is built in a writer of its own
  // and handed over as the "Value" string. With no playlist left to show, the object is still
  // written, around an empty array.
  JsonOut value;
  value.arr();
  for (const NamedList& p : playlists)
    if (const auto titles = shown(p.titles); !titles.empty())
      value.obj().s("Key", p.name).s("Value", id_list(c, titles)).end_obj();
  value.end_arr();
  out.obj().s("Id", id).s("Value", value.text()).end_obj();
}

}  // namespace

std::string home_page(const Catalogue& c, const Links& links, bool family_only) {
  const Shown shown(c, family_only);
  const auto write_lists = [&](JsonOut& out, std::string_view prefix, const std::vector<NamedList>& lists) {
    for (const NamedList& l : lists)
      if (const auto titles = shown(l.titles); !titles.empty())
        out.obj().s("Id", std::string(prefix) + l.name).s("Value", id_list(c, titles)).end_obj();
  };
  JsonOut out;
  out.obj();
  out.key("List").arr();
  write_lists(out, "", c.lists);
  out.end_arr();

  out.key("ExtentList").arr();
  write_playlists(out, c, "CachePlaylist_Production", c.production, shown);
  write_playlists(out, c, "CachePlaylist_Movies", c.movies, shown);
  write_playlists(out, c, "CachePlaylist_Series", c.series, shown);
  write_playlists(out, c, "CachePlaylist_Collections", c.playlist_collections, shown);
  write_lists(out, "Genre_", c.genre_lists);
  out.end_arr();

  out.key("Spotlights").arr();
  for (const Spotlight& s : c.spotlights) {
    const auto titles = shown(s.titles);
    if (titles.empty()) continue;
    // The order index is the catalogue's own, so skipping a spotlight leaves a gap: 1, 2, 3
    // without the second gives 1, 3.
    out.obj().i("OrderIndex", s.order).s("Title", s.title);
    out.s("Logo", links.image("w500", "logo", "s" + std::to_string(s.number)));
    out.s("Items", id_list(c, titles)).end_obj();
  }
  out.end_arr();

  out.key("Basics").arr();
  for (const int t : shown(c.home_basics))
    write_basics(out, c, links, c.titles[static_cast<std::size_t>(t)], Casing::Pascal);
  out.end_arr();

  out.key("Level30s").arr();
  for (const int t : shown(c.level30s)) {
    const Title& title = c.titles[static_cast<std::size_t>(t)];
    out.obj().s("IMDbID", title.id).i("Level", 30).s("Title", title.name).end_obj();
  }
  out.end_arr();
  out.end_obj();
  return out.text();
}

}  // namespace demo
