// Titles that exercise the title readers' edge cases, applied to a generated catalogue
// before its id index is built: eight-digit title ids, a movie with exactly one related
// title, a movie with 48 related titles (all with eight-digit ids), a movie without any
// trailer whose OMDb record is "N/A", and series with a specials season 0. The choice
// depends on nothing but the catalogue, so a seed always gives the same quirks.
#pragma once

#include "demo/catalogue.h"

namespace demo {

inline constexpr int kOneRelatedMovie = 2;   // tt7100003
inline constexpr int kNoTrailerMovie = 3;    // tt7100004
inline constexpr int kManyRelatedMovie = 4;  // tt7100005
inline constexpr int kManyRelatedCount = 48;

// Movies from the 161st on whose index leaves 4 when divided by 5 get an eight-digit id.
bool has_eight_digit_id(const Title& t);
// Series whose series number (0-based) leaves 1 when divided by 3 get a specials season 0.
bool has_specials(const Catalogue& c, const Title& t);

void apply_title_quirks(Catalogue& c);

}  // namespace demo
