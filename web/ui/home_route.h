// The routes of the home page: the page itself (or a later part of it as a page, for
// visitors without the page script) and the fragment of later shelves the script fetches.
// Both draw from the web's kept copy of the API's home model, carry a tag derived from it
// and keep what they drew, so an unchanged part is neither parsed nor drawn again and a
// reload of it gets 304.
#pragma once

namespace quor::web {

enum class HomeView { page, fragment };

// Answers the request for `view` (query "from": the first shelf of a later part) and ends
// the process.
[[noreturn]] void quor_home_route(HomeView view);

}  // namespace quor::web
