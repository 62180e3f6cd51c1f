// GET /shelves?from=N: the home page's shelves from N on (one part) as an HTML fragment,
// with the "More" block of the next part; the page script puts it in place of the block
// that asked for it. Empty past the last shelf.
#include "web/ui/home_route.h"

int main() { quor::web::quor_home_route(quor::web::HomeView::fragment); }
