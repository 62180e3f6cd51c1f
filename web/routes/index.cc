// GET /: the home page drawn from the API's home model, its first shelves with the page;
// "from=N" draws the part from shelf N as a page of its own (the "More" link without the
// page script); "format=json" answers the model as the API gave it.
#include "web/ui/home_route.h"

int main() { quor::web::quor_home_route(quor::web::HomeView::page); }
