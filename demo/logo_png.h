// Title logos as the catalogue's "logoBase64" member carries them: a PNG (grey + alpha)
// with the title set in a small pixel font, white on transparent with a soft shadow,
// base64-encoded. Built with stored deflate blocks, so it needs no compression library.
#pragma once

#include <string>
#include <string_view>

namespace demo {

std::string logo_png_base64(std::string_view text);

}  // namespace demo
