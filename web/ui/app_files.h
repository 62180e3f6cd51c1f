// The files that make the site an installable app: the web app manifest, its icons, the
// service worker and the offline page the worker shows when the server cannot be reached.
// A browser fetches some of them without cookies, so they are served to anyone, and none of
// them holds anything of the visitor or the account.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/sbuf.h"

namespace quor::web {

// The paths of the app's files (under the link prefix when there is one).
inline constexpr std::string_view QUOR_APP_MANIFEST = "/manifest.webmanifest";
inline constexpr std::string_view QUOR_APP_WORKER = "/sw.js";
inline constexpr std::string_view QUOR_APP_OFFLINE = "/offline";

struct AppFile {
  std::string_view type;  // the Content-Type
  std::string body;
  std::string_view cache_control;  // the Cache-Control value
};

// The app file a request path names (the path may carry the link prefix before it), or none.
std::optional<AppFile> quor_app_file(std::string_view path);
// The whole answer for an app file (status, headers, body).
std::string quor_app_file_answer(const AppFile& file);

std::string quor_app_manifest();
std::string quor_app_worker();
std::string quor_app_offline_page();

// The page head's lines for the app: the manifest, the theme colour and the touch icon.
void quor_app_head(sbuf& sb);

}  // namespace quor::web
