/*
 * Turns a profile's upstream home page into the home model. Basics that the page carries are
 * indexed first, and only ids still missing from that index go into one extra fetch, whose results
 * join the same index before the first card is made. Build holds what the section builders share.
 * Only a home page that cannot be had leaves the result without a document; missing basics or a
 * page without heroes and shelves still give a model, flagged as degraded for the caller.
 */
#include "api/catalog/home_build.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "api/catalog/basics.h"
#include "api/catalog/home_card.h"
#include "api/catalog/home_rows.h"
#include "api/catalog/home_sections.h"
#include "api/catalog/homepage.h"
#include "api/catalog/title_ids.h"
#include "api/core/auth.h"
#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/text.h"
#include "api/core/two_names.h"
#include "api/core/upstream.h"

namespace quor::api {

namespace json = quor::json;

namespace {

constexpr int ROW_CAP_MAX = 200;

// Zero and negative settings count as unset, so a limit read through here cannot be switched off.
int setting_at_least_1(std::string_view name, int fallback) {
  const int v = quor_config_int(name, fallback);
  return v < 1 ? fallback : v;
}

struct HomeLimits {
  int row_cap;       // cards per shelf
  int max_rows;      // shelf candidates over all sources
  int playlist_cap;  // playlist rows per "CachePlaylist_" entry
  int basics_max;    // ids in the fetch list
  int featured_cap;
  int chunk;  // for the "upstream" statistic only

  static HomeLimits read(int cap) {
    HomeLimits l{};
    // The ceiling holds for the caller's cap as well as for the setting: a cap of 500 gives 200, a
    // cap of 0 takes QUOR_ROW_CAP or 40.
    l.row_cap = std::min(cap >= 1 ? cap : setting_at_least_1("QUOR_ROW_CAP", 40), ROW_CAP_MAX);
    l.max_rows = setting_at_least_1("QUOR_MAX_ROWS", 24);
    l.playlist_cap = setting_at_least_1("QUOR_PLAYLIST_CAP", 6);
    // Unlike the other limits this one may be 0, which leaves the fetch list empty. A negative
    // setting must become 0 here, because fetch_list casts the value to an unsigned size.
    l.basics_max = std::max(quor_config_int("QUOR_BASICS_MAX", 1200), 0);
    l.featured_cap = setting_at_least_1("QUOR_FEATURED_CAP", 20);
    l.chunk = setting_at_least_1("QUOR_BASICS_CHUNK", 30);
    return l;
  }
};

// Stores pointers into `page`, so the page document has to outlive the index. The first entry for
// an id wins; later duplicates are passed over.
void index_page_basics(const json::Value& page, bmap& index) {
  const json::Value* basics = page_array(page, "Basics");
  if (!basics) return;
  for (const json::Value& b : basics->GetArray()) {
    const auto id = two_names_text(b, "IMDbId", "imDbId");
    if (id && !id->empty() && !bmap_get(index, *id)) bmap_put(index, *id, &b);
  }
}

std::vector<std::string> hosted_set(const json::Value* level30s) {
  std::vector<std::string> ids;
  if (!level30s) return ids;
  for (const json::Value& e : level30s->GetArray()) {
    const auto id = two_names_text(e, "IMDbID", "imDbId");
    if (id && quor_is_imdb_id(*id)) ids.emplace_back(*id);
  }
  title_ids_settle(ids);
  return ids;
}

// Ids whose basics are not known yet: the first five of every spotlight, the featured
// titles, then the first row-cap ids of every row; repeats across rows stay.
std::vector<std::string> fetch_list(const json::Value* spotlights, const json::Value& page,
                                    const std::vector<home_row>& rows, const bmap& index, const HomeLimits& limits) {
  std::vector<std::string> ids;
  const std::size_t max = static_cast<std::size_t>(limits.basics_max);
  // Once the list is full, further ids are dropped, so the order of the calls below decides who
  // goes without: with a maximum of 3, two unindexed spotlight ids and two featured ones lose the
  // second featured id and every row id. The index does not change here, so a repeated id takes a
  // place each time.
  auto take = [&](const std::string& id) {
    if (ids.size() < max && !bmap_get(index, id)) ids.push_back(id);
  };
  if (spotlights) {
    for (const json::Value& s : spotlights->GetArray())
      if (const auto items = spotlight_items(s)) title_ids_first(*items, HOME_HERO_ITEMS, take);
  }
  if (const auto featured = home_featured_ids(page)) title_ids_first(*featured, limits.featured_cap, take);
  for (const home_row& row : rows) title_ids_first(row.ids, limits.row_cap, take);
  return ids;
}

std::string join(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) {
    if (!out.empty()) out += ',';
    out += id;
  }
  return out;
}

// Everything the build collects before it writes the model.
struct Build {
  json::Doc model;
  bmap index;
  std::vector<std::string> hosted;
  avail_sets sets;
  HomeRows rows;
  std::size_t fetch_count = 0;
  std::size_t fetched = 0;
  CardsBasics basics;  // the fetched documents stay alive as long as the index points into them

  card_context cards() { return card_context{model, index, hosted, sets}; }
};

// The cast picks rapidjson's 64-bit unsigned constructor whatever type size_t is on the platform.
json::Value count(std::size_t n) { return json::Value(static_cast<uint64_t>(n)); }

}  // namespace

HomeBuild home_build(int profile, int cap) {
  HomeBuild out;
  // Kept for the whole build: the rows, spotlights and index entries are read from this document.
  const auto parsed = homepage_doc(profile, out.message);
  if (!parsed) return out;
  const json::Value& page = parsed->root();
  const HomeLimits limits = HomeLimits::read(cap);

  Build b;
  // Members moved into the model must be made with this allocator, since rapidjson moves a value
  // without copying its memory.
  json::Allocator& a = b.model.alloc();
  json::Value& m = b.model.set_object();
  m.AddMember("ok", true, a);
  json::add(m, "generated", quor_iso_now(), a);
  m.AddMember("profile", profile, a);

  index_page_basics(page, b.index);
  const json::Value* level30s = page_array(page, "Level30s");
  b.hosted = hosted_set(level30s);
  avail_from_homepage(&b.sets, &page);
  b.rows = home_rows_from_page(page, limits.max_rows, limits.playlist_cap);

  const json::Value* spotlights = page_array(page, "Spotlights");
  const std::vector<std::string> wanted = fetch_list(spotlights, page, b.rows.rows, b.index, limits);
  b.fetch_count = wanted.size();
  if (!wanted.empty()) {
    b.basics = cards_basics(join(wanted));  // a partial result is fine: those titles get reduced cards
    for (const json::Value& basics : b.basics.doc.root().GetArray()) {
      const auto id = basics_id(basics);
      // Counts ids that are new to the index, so it can stay below fetch_count: a wanted list of
      // A, A, B counts 3 there but adds 2 at most.
      if (id && !id->empty() && !bmap_get(b.index, *id) && bmap_put(b.index, *id, &basics)) ++b.fetched;
    }
  }

  std::size_t card_total = 0;
  std::unordered_set<std::string> shelf_ids;
  // Taken only now that the index, hosted ids and availability sets are filled.
  const card_context cards = b.cards();
  json::Value hero_list = home_heroes(cards, spotlights);
  // Has to run before home_genre_index, which is given the shelf_ids collected here.
  json::Value shelf_list = home_shelves(cards, b.rows.rows, limits.row_cap, card_total, shelf_ids);
  json::Value featured_list = home_featured(cards, page, limits.featured_cap);
  json::Value genre_list = home_genre_index(b.model, page, shelf_ids);
  json::Value playlist_list = home_playlist_index(b.model, b.rows.playlists);

  json::Value stats(rapidjson::kObjectType);
  // The sizes are read before the lists are moved into the model below; a moved-from rapidjson
  // value is null and has no size.
  json::add(stats, "heroes", count(hero_list.Size()), a);
  json::add(stats, "shelves", count(shelf_list.Size()), a);
  json::add(stats, "cards", count(card_total), a);
  json::add(stats, "featured", count(featured_list.Size()), a);
  json::add(stats, "genres", count(genre_list.Size()), a);
  json::add(stats, "playlists", count(playlist_list.Size()), a);
  json::add(stats, "basics", count(b.index.slots.size()), a);
  json::add(stats, "basicsFetched", count(b.fetched), a);
  // Counts the raw Level30s entries, whereas "hostedIds" counts what hosted_set kept of them, so
  // the two can differ.
  json::add(stats, "hosted", count(level30s ? level30s->Size() : 0), a);
  json::add(stats, "hostedIds", count(b.hosted.size()), a);
  json::add(stats, "dravequor", count(b.sets.quor_ids.size()), a);
  json::add(stats, "highspeed", count(b.sets.fast_ids.size()), a);
  // Integer division as the front has always shown it: 30 ids in chunks of 30 report 2.
  const std::size_t n = b.fetch_count, c = static_cast<std::size_t>(limits.chunk);
  // The chunk is at least 1, so the division is defined. No ids report 0 rather than the 1 the
  // formula would give; 29 ids in chunks of 30 report 1.
  json::add(stats, "upstream", count(n == 0 ? 0 : (n + c) / c), a);
  stats.AddMember("rawCache", false, a);
  // Basics that could not be fetched leave untitled cards; a page with nothing on it
  // leaves an empty model. Neither is kept as if it were the real thing.
  std::string degraded = b.basics.message;
  // A message from the basics fetch takes precedence as the reason. Featured titles or genres
  // alone do not count as content here.
  if (degraded.empty() && hero_list.Empty() && shelf_list.Empty()) degraded = "the home page has no titles";
  if (!degraded.empty()) {
    stats.AddMember("degraded", true, a);
    json::add(stats, "degradedReason", degraded, a);
    // build_and_store goes by this flag, not by the member in the stats, when it shortens the
    // stored model's life.
    out.degraded = true;
  }

  json::add(m, "heroes", std::move(hero_list), a);
  json::add(m, "shelves", std::move(shelf_list), a);
  json::add(m, "featured", std::move(featured_list), a);
  json::add(m, "genres", std::move(genre_list), a);
  json::add(m, "playlists", std::move(playlist_list), a);
  json::add(m, "stats", std::move(stats), a);
  m.AddMember("embed", false, a);
  const std::string email = quor_user_email();
  const std::string& name = quor_display_name();
  if (!email.empty()) json::add(m, "user", email, a);
  // A name can appear without "user"; both are left out when there is no email and the name is
  // "guest".
  if (!email.empty() || name != "guest") json::add(m, "name", name, a);
  m.AddMember("cached", false, a);

  // Comes last because `m` and `a` refer into b.model.
  out.doc = std::move(b.model);
  return out;
}

}  // namespace quor::api
