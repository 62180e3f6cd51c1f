// Brotli compression of a whole text in one call, for the route server's answers and the
// web's kept pages. Linked from the static archives: a program that never calls it loads no
// brotli library.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// `body` in brotli at `quality` (0-11), text mode; none when the encoder fails.
std::optional<std::string> brotli_encode(std::string_view body, int quality);
