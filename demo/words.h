// Word tables the demo catalogue composes its invented titles, names and texts from.
// Every list is plain vocabulary; no entry names a real film, series or person.
#pragma once

#include <span>
#include <string_view>

namespace demo::words {

using List = std::span<const std::string_view>;

extern const List adjectives;    // "Silent", "Copper", ...
extern const List nouns;         // "Harbor", "Lantern", ...
extern const List plural_nouns;  // "Tides", "Keepers", ...
extern const List places;        // invented towns and regions
extern const List first_names;
extern const List surname_heads;  // surnames are a head and a tail: "Hal" + "worth"
extern const List surname_tails;
extern const List professions;  // "a retired ferry pilot"
extern const List quests;       // "finds a map that redraws itself every night"
extern const List turns;        // second plot sentence
extern const List taglines;
extern const List character_ranks;  // "Captain", "Dr.", ...
extern const List genres;
extern const List countries;
extern const List languages;
extern const List ratings_certificates;
extern const List providers;
extern const List episode_words;
extern const List season_moods;  // season synopsis fragments
extern const List bio_traits;    // biography fragments
extern const List award_names;
extern const List collection_words;  // "Saga", "Chronicles", ...

}  // namespace demo::words
