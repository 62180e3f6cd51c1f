// Generated pictures: every poster, backdrop, still, profile, logo and avatar address of the
// catalogue ("/t/p/<size>/<kind>/<id>.svg") is answered with an SVG that shows the name of
// what it depicts on a gradient. The size name decides the picture's pixel size: "w342" is
// 342 wide, "h632" is 632 high, "original" is the kind's natural size.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "demo/catalogue.h"

namespace demo {

struct PixelSize {
  int width = 0;
  int height = 0;
};

// The pixel size a size name gives for a natural size; none for an unknown size name.
std::optional<PixelSize> image_size(std::string_view size, PixelSize natural);

// The SVG for one picture; none when the kind, the id or the size is unknown.
std::optional<std::string> render_image(const Catalogue& catalogue, std::string_view size, std::string_view kind,
                                        std::string_view id);

}  // namespace demo
