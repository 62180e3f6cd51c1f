#include "web/ui/browse_query.h"

#include <gtest/gtest.h>

#include "tests/support/web_env.h"

using namespace quor::web;

// The API path always names its page; the page link leaves page 1 out. A shelf view is
// addressed by its row alone (a playlist name does not travel with it).
TEST(BrowseQuery, TheApiPathAndThePageLinkOfEachView) {
  WebEnv env;
  quor::BrowseFilters year_sort;
  year_sort.sort = quor::BrowseSort::year;
  struct Case {
    BrowseQuery q;
    std::int64_t link_page;
    const char* api;
    const char* href;
  };
  const Case cases[] = {
      {{}, 1, "/playlists?kind=movies&page=1", "/browse?kind=movies"},
      {{.kind = "series", .list = "Noir & Co", .page = 3},
       3,
       "/playlists?kind=series&list=Noir%20%26%20Co&page=3",
       "/browse?kind=series&list=Noir%20%26%20Co&page=3"},
      {{.list = "Featured", .row = "genre-drama", .page = 2, .filters = year_sort},
       2,
       "/playlists?row=genre-drama&page=2&sort=year",
       "/browse?row=genre-drama&sort=year&page=2"},
      {{.kind = "movies", .filters = year_sort},
       1,
       "/playlists?kind=movies&page=1&sort=year",
       "/browse?kind=movies&sort=year"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(browse_api_path(c.q), c.api);
    EXPECT_EQ(browse_href(c.q, c.link_page), c.href);
  }
}
