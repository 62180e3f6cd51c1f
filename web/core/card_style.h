// The visitor's card style: 0 "tv" (the default card), 1 "classic". The "quor_card"
// cookie decides, else QUOR_CARD_STYLE; computed once per process.
#pragma once

#include <string_view>

namespace quor::web {

int quor_card_style();
// The style without the per-process memory (for tests and settings pages).
int quor_card_style_compute();
// 0 for "tv", 1 for "classic", -1 for anything else.
int quor_card_style_parse(const char* text);
// "classic" for 1, "tv" otherwise.
const char* quor_card_style_name(int style);

}  // namespace quor::web
