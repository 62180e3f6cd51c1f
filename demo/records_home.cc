#include "demo/records.h"

namespace demo {

namespace {

void write_playlists(JsonOut& out, const Catalogue& c, std::string_view id, const std::vector<NamedList>& playlists) {
  JsonOut value;
  value.arr();
  for (const NamedList& p : playlists) value.obj().s("Key", p.name).s("Value", id_list(c, p.titles)).end_obj();
  value.end_arr();
  out.obj().s("Id", id).s("Value", value.text()).end_obj();
}

}  // namespace

std::string home_page(const Catalogue& c, const Links& links) {
  JsonOut out;
  out.obj();
  out.key("List").arr();
  for (const NamedList& l : c.lists) out.obj().s("Id", l.name).s("Value", id_list(c, l.titles)).end_obj();
  out.end_arr();

  out.key("ExtentList").arr();
  write_playlists(out, c, "CachePlaylist_Production", c.production);
  write_playlists(out, c, "CachePlaylist_Movies", c.movies);
  write_playlists(out, c, "CachePlaylist_Series", c.series);
  write_playlists(out, c, "CachePlaylist_Collections", c.playlist_collections);
  for (const NamedList& g : c.genre_lists) out.obj().s("Id", "Genre_" + g.name).s("Value", id_list(c, g.titles)).end_obj();
  out.end_arr();

  out.key("Spotlights").arr();
  for (const Spotlight& s : c.spotlights) {
    out.obj().i("OrderIndex", s.order).s("Title", s.title);
    out.s("Logo", links.image("w500", "logo", "s" + std::to_string(s.number)));
    out.s("Items", id_list(c, s.titles)).end_obj();
  }
  out.end_arr();

  out.key("Basics").arr();
  for (const int t : c.home_basics) write_basics(out, c, links, c.titles[static_cast<std::size_t>(t)], Casing::Pascal);
  out.end_arr();

  out.key("Level30s").arr();
  for (const int t : c.level30s) {
    const Title& title = c.titles[static_cast<std::size_t>(t)];
    out.obj().s("IMDbID", title.id).i("Level", 30).s("Title", title.name).end_obj();
  }
  out.end_arr();
  out.end_obj();
  return out.text();
}

}  // namespace demo
