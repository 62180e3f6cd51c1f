// A generated home model in the shape the API's /home answers: heroes, shelves of home
// cards, featured titles and a continue-watching shelf. Image addresses point at
// `image_base` + "/t/p/original/...", which the API stand-in serves as SVG pictures.
#pragma once

#include <string>
#include <string_view>

struct HomeFixtureOptions {
  std::string image_base = "http://127.0.0.1:9";
  int heroes = 6;
  int shelves = 8;
  int cards = 16;  // per shelf
  int featured = 10;
  int continues = 4;  // 0: no "continue" member
};

// The model as compact JSON text.
std::string make_home_model(const HomeFixtureOptions& options);
// A title name for a card number (stable, made-up).
std::string fixture_title(int n);
// An SVG picture for an image file name such as "poster-tt0000012.svg".
std::string fixture_picture_svg(std::string_view name, std::string_view size);
