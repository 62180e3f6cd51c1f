// Every path without a route of its own: the installable app's files (manifest, icons,
// service worker, offline page; served to anyone), the player library's files under
// "/assets/", else the 404 page (JSON with "format=json").
#include "common/env.h"
#include "web/core/out.h"
#include "web/core/quor.h"
#include "web/ui/app_files.h"
#include "web/ui/player_assets.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  std::string path = env_text("REQUEST_URI");
  path.resize(std::min(path.find('?'), path.size()));
  if (const auto app = quor_app_file(path)) out_raw_and_exit(quor_app_file_answer(*app));
  if (const auto at = path.rfind("/assets/"); at != std::string::npos)
    out_raw_and_exit(player_asset_answer(path.substr(at)));
  quor_error_page(404, "There is no page at this address.");
}
