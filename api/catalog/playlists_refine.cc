/*
 * Filters and sorts a whole browse list, then answers one page of it. pl_refined_page works in two
 * passes: it first builds the cards of the list batch by batch, tests each with pl_card_matches
 * and copies just the sort keys of those that pass. pl_sort_cards then orders pointers to these
 * keys, and the cards of the chosen page are built a second time, into the answer. The small card
 * readers at the top serve both the filter and the sort, so a missing field means the same to
 * both.
 */
#include "api/catalog/playlists_refine.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <unordered_set>

#include "api/catalog/avail.h"
#include "api/catalog/basics.h"
#include "api/catalog/cards.h"
#include "api/catalog/page_window.h"

namespace quor::api {

namespace json = quor::json;

namespace {

// Changes ASCII letters only, whatever the locale; bytes of other UTF-8 letters stay as they are,
// so accented capitals do not match their small forms.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_text(std::string_view a, std::string_view b) {
  // The size test comes first because std::equal reads as many characters from `b` as `a` has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

bool less_text(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return lower(x) < lower(y); });
}

// A card's year: a number, or a text that starts with one (catalogues send both); 0 for none.
int card_year(const json::Value& card) {
  const json::Value* v = json::get(card, "year");
  if (!v) return 0;
  if (v->IsInt()) return v->GetInt();
  if (v->IsNumber()) {
    const double d = v->GetDouble();
    // The bounds keep the cast within int: 1994.0 gives 1994, while a negative or huge number
    // counts as no year.
    return d > 0 && d < 100000 ? static_cast<int>(d) : 0;
  }
  if (!v->IsString()) return 0;
  const std::string_view text = json::as_view(*v);
  int year = 0;
  // Reading stops at the first character that is no digit, so "2011-2014" gives 2011. Text that
  // does not start with a number leaves `year` at 0.
  std::from_chars(text.data(), text.data() + text.size(), year);
  return year;
}

// A missing or non-numeric rating counts as 0, so it sorts last and fails a minimum.
double card_rating(const json::Value& card) {
  const json::Value* v = json::get(card, "rating");
  return v && v->IsNumber() ? v->GetDouble() : 0;
}

std::string_view card_title(const json::Value& card) { return json::get_str(card, "title").value_or(""); }

// Anything but the integer 1, a missing "tv" included, makes the card a movie.
bool card_series(const json::Value& card) {
  const json::Value* v = json::get(card, "tv");
  return v && v->IsInt() && v->GetInt() == 1;
}

// Calls `fn` with each non-empty text genre. The view points into the card, so a caller that keeps
// it longer must copy it.
template <typename Fn>
void each_genre(const json::Value& card, Fn&& fn) {
  const json::Value* genres = json::get(card, "genres");
  if (!genres || !genres->IsArray()) return;
  for (const json::Value& g : genres->GetArray())
    if (g.IsString() && g.GetStringLength() > 0) fn(json::as_view(g));
}

}  // namespace

// Every filter that is set must pass; 0 or an empty genre means not set.
bool pl_card_matches(const json::Value& card, const BrowseFilters& f) {
  if (f.type == BrowseType::movie && card_series(card)) return false;
  if (f.type == BrowseType::series && !card_series(card)) return false;
  if (f.from || f.to) {
    const int year = card_year(card);
    if (f.from && year < f.from) return false;
    // Year 0 needs its own test here, as it would otherwise pass as earlier than any `to`. The
    // `from` test above already drops it.
    if (f.to && (year == 0 || year > f.to)) return false;
  }
  // Tenths compared as whole numbers: a 7.5 card passes "7.5" however the fraction rounds.
  if (f.min_tenths && static_cast<int>(card_rating(card) * 10 + 0.5) < f.min_tenths) return false;
  if (!f.genre.empty()) {
    bool found = false;
    each_genre(card, [&](std::string_view g) { found = found || same_text(g, f.genre); });
    if (!found) return false;
  }
  return true;
}

void pl_sort_cards(std::vector<const json::Value*>& cards, BrowseSort sort) {
  switch (sort) {
    case BrowseSort::rating:
      // The comparison must stay strict: with >= equal ratings would each come before the other,
      // which std::stable_sort does not allow.
      std::stable_sort(cards.begin(), cards.end(),
                       [](const json::Value* a, const json::Value* b) { return card_rating(*a) > card_rating(*b); });
      break;
    case BrowseSort::year:
      std::stable_sort(cards.begin(), cards.end(),
                       [](const json::Value* a, const json::Value* b) { return card_year(*a) > card_year(*b); });
      break;
    case BrowseSort::title:
      std::stable_sort(cards.begin(), cards.end(), [](const json::Value* a, const json::Value* b) {
        return less_text(card_title(*a), card_title(*b));
      });
      break;
    case BrowseSort::none: break;
  }
}

void pl_refined_page(json::Value& root, json::Doc& doc, const std::vector<std::string>& ids, int page, int page_size,
                     const BrowseFilters& f) {
  json::Allocator& a = doc.alloc();
  // Each title once, in the list's order.
  std::vector<std::string_view> distinct;
  {
    // Both `seen` and `distinct` hold views into `ids`, which must stay unchanged until the
    // batches are done.
    std::unordered_set<std::string_view> seen;
    for (const std::string& id : ids)
      if (seen.insert(id).second) distinct.push_back(id);
  }
  avail_sets sets;
  if (!distinct.empty()) avail_load(&sets);

  // What the sort needs of each title that passes ("imDbId", "rating", "year", "title"),
  // kept while each batch's cards are built in a scratch document and dropped again.
  json::Doc keys;
  json::Value& passed = keys.set_array();
  std::int64_t looked = 0;
  // Genres that differ only in letter case count as one and keep the spelling met first: "Drama",
  // then "drama", leaves "Drama".
  std::set<std::string, decltype([](const std::string& x, const std::string& y) { return less_text(x, y); })> genres;
  // With 4500 titles the batches start at 0, 2000 and 4000, and the last holds 500.
  for (std::size_t from = 0; from < distinct.size(); from += PL_REFINE_BATCH) {
    std::string joined;
    for (std::size_t i = from; i < distinct.size() && i < from + PL_REFINE_BATCH; ++i) {
      if (i > from) joined += ',';
      joined += distinct[i];
    }
    json::Doc scratch;
    const json::Value built = cards_array(scratch, joined, 0, &sets);
    looked += built.Size();
    for (const json::Value& card : built.GetArray()) {
      // Collected before the filter, so the genres offered do not shrink to those of the titles
      // that pass.
      each_genre(card, [&](std::string_view g) { genres.emplace(g); });
      if (!pl_card_matches(card, f)) continue;
      json::Value key(rapidjson::kObjectType);
      // Copied with the allocator of `keys`, because `scratch` goes away at the end of this batch.
      // "imDbId" is not sorted by, but is needed to build the page's cards.
      for (const char* member : {"imDbId", "rating", "year", "title"})
        if (const json::Value* v = json::get(card, member))
          key.AddMember(json::Value(member, keys.alloc()), json::Value(*v, keys.alloc()), keys.alloc());
      passed.PushBack(key, keys.alloc());
    }
  }
  std::vector<const json::Value*> kept;
  kept.reserve(passed.Size());
  // Pointers are taken only now that `passed` is complete: a later PushBack could move its
  // elements.
  for (const json::Value& key : passed.GetArray()) kept.push_back(&key);
  pl_sort_cards(kept, f.sort);

  const PageWindow w = page_window(static_cast<std::int64_t>(kept.size()), page_size, page);
  // The page's cards are built again, from their own small fetch.
  std::string page_ids;
  for (std::int64_t i = w.start; i < w.end; ++i) {
    if (i > w.start) page_ids += ',';
    page_ids += json::get_str(*kept[static_cast<std::size_t>(i)], "imDbId").value_or("");
  }
  // The kept keys hold four members at most, so full cards have to come from cards_array, this
  // time allocated in the answer's document.
  json::Value cards = cards_array(doc, page_ids, 0, &sets);
  root.AddMember("total", static_cast<std::int64_t>(kept.size()), a);
  root.AddMember("page", w.page, a);
  root.AddMember("pages", w.pages, a);
  root.AddMember("pageSize", w.size, a);
  root.AddMember("pageFrom", w.from(), a);
  root.AddMember("pageTo", w.to(), a);
  root.AddMember("cards", cards, a);
  root.AddMember("listTotal", looked, a);
  json::Value names(rapidjson::kArrayType);
  for (const std::string& g : genres) names.PushBack(doc.str(g), a);
  root.AddMember("genres", names, a);
  json::Value applied(rapidjson::kObjectType);
  json::add(applied, "sort", browse_sort_name(f.sort), a);
  json::add(applied, "type", browse_type_name(f.type), a);
  json::add(applied, "genre", f.genre, a);
  applied.AddMember("from", f.from, a);
  applied.AddMember("to", f.to, a);
  // Back from tenths to the rating scale: 75 is answered as 7.5.
  applied.AddMember("min", f.min_tenths / 10.0, a);
  root.AddMember("filters", applied, a);
}

}  // namespace quor::api
