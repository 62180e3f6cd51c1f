// One home model build with the settings in the environment, linked the way a route
// executable is, so that the home_build benchmark measures what a route process pays.
#include "api/catalog/home.h"

using namespace quor::api;

int main() { return home_rebuild(0, 0).ok ? 0 : 1; }
