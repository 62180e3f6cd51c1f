// UTF-8 text from outside: cutting on a character boundary, and replacing what is not
// UTF-8 with U+FFFD, so text read from a service can always be written out again as JSON.
#pragma once

#include <string>
#include <string_view>

// `text` cut to at most `size` bytes, never inside a UTF-8 sequence.
std::string_view utf8_cut(std::string_view text, std::size_t size);

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at `at`; 0 when none
// does there.
std::size_t utf8_sequence(std::string_view text, std::size_t at);

// Whether `text` is well-formed UTF-8 (no overlong forms, surrogates or code points past
// U+10FFFF).
bool utf8_valid(std::string_view text);

// `text` with every ill-formed sequence replaced by U+FFFD (one per maximal ill-formed
// part, as the Unicode standard recommends); well-formed text comes back unchanged.
std::string utf8_repaired(std::string_view text);
