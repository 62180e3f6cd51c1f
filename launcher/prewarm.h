// The home page prepared at start: once the web daemon answers, the launcher asks it for
// the home page as a signed-in browser would, so the API builds the home model and the web
// keeps its copy and the drawn page before the owner's first visit.
#pragma once

#include <string>

// Starts the warm-up in the background; it gives up quietly when the web does not answer.
void prewarm_home_page(int web_port, std::string password);
