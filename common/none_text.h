// The one rule for a catalogue text that means "nothing here": blank (empty or only
// spaces), "N/A" in any case, or the word "null". Such a value is treated as missing
// wherever a page would show it.
#pragma once

#include <string_view>

bool quor_text_is_none(std::string_view text);
