/*
 * Runs shelf_repeats over a table of small pages, with one expected flag for each shelf.
 */
#include "web/ui/shelf_repeats.h"

#include <gtest/gtest.h>

namespace quor::web {

TEST(ShelfRepeats, KeepsTheFirstOfShelvesWithTheSameTitlesInOrder) {
  // In the case of any earlier shelf, the third shelf is the start of the first and the fourth
  // equals the second, so a comparison with just the neighbour would miss both.
  const struct {
    const char* name;
    std::vector<ShelfIds> shelves;
    std::vector<bool> want;
  } cases[] = {
      {"the same titles twice", {{"tt1", "tt2", "tt3"}, {"tt1", "tt2", "tt3"}}, {false, true}},
      {"a shorter cut of an earlier list", {{"tt1", "tt2", "tt3"}, {"tt1", "tt2"}}, {false, true}},
      {"a longer list after its own start stays", {{"tt1", "tt2"}, {"tt1", "tt2", "tt3"}}, {false, false}},
      {"same titles in another order stay", {{"tt1", "tt2"}, {"tt2", "tt1"}}, {false, false}},
      {"a run from the middle stays", {{"tt1", "tt2", "tt3"}, {"tt2", "tt3"}}, {false, false}},
      {"a repeat of any earlier shelf", {{"tt1", "tt2"}, {"tt5"}, {"tt1"}, {"tt5"}}, {false, false, true, true}},
      {"empty shelves repeat nothing", {{}, {}, {"tt1"}}, {false, false, false}},
      {"no shelves", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shelf_repeats(c.shelves), c.want) << c.name;
}

}  // namespace quor::web
