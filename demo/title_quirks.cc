/*
 * Edits chosen titles of a catalogue in place. One pass over all titles lengthens ids and adds
 * specials while collecting the indices of the lengthened ones; the long related list is filled
 * from that collection, so it comes last. Run it once only, as a second run would lengthen the ids
 * again and add another season 0. The catalogue needs at least five titles.
 */
#include "demo/title_quirks.h"

namespace demo {

namespace {

constexpr const char* kSpecials[] = {"Behind the Scenes", "Holiday Special"};

void add_specials(Title& t) {
  const Season& first = t.seasons.front();
  Season specials;
  specials.number = 0;
  specials.air_date = first.air_date;
  specials.description = "Extras and one-off episodes.";
  int index = 0;
  for (const char* name : kSpecials) {
    Episode e;
    e.index = ++index;
    e.title = name;
    e.description = "A special episode of " + t.name + ".";
    e.air_date = first.episodes.empty() ? first.air_date : first.episodes.back().air_date;
    specials.episodes.push_back(std::move(e));
  }
  // first refers into t.seasons, whose elements move here, so it must not be used afterwards.
  t.seasons.insert(t.seasons.begin(), std::move(specials));
}

}  // namespace

bool has_eight_digit_id(const Title& t) { return !t.series && t.index >= 160 && t.index % 5 == 4; }

bool has_specials(const Catalogue& c, const Title& t) { return t.series && (t.index - c.movie_count) % 3 == 1; }

void apply_title_quirks(Catalogue& c) {
  std::vector<int> eight_digit;
  for (Title& t : c.titles) {
    if (has_eight_digit_id(t)) {
      t.id = "tt1" + t.id.substr(2);  // "tt7100165" -> "tt17100165"
      eight_digit.push_back(t.index);
    }
    if (has_specials(c, t) && !t.seasons.empty()) add_specials(t);
  }

  Title& one = c.titles[kOneRelatedMovie];
  one.related.resize(1);

  Title& plain = c.titles[kNoTrailerMovie];
  plain.videos.clear();
  plain.omdb = false;
  plain.variant = 0;  // an even variant writes "extension1" as the text "N/A"

  Title& many = c.titles[kManyRelatedMovie];
  many.related.clear();
  for (const int other : eight_digit) {
    if (other == many.index) continue;
    many.related.push_back(other);
    // Indices 164, 169 and so on reach the 48th entry at 399; fewer movies give a shorter list.
    if (static_cast<int>(many.related.size()) == kManyRelatedCount) break;
  }
}

}  // namespace demo
