// Every path without a route of its own: the 404 page (JSON with "format=json").
#include "web/core/quor.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_win_binary_stdio();
  quor_error_page(404, "There is no page at this address.");
}
