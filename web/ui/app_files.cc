/*
 * Builds the files of the installable app on request and finds them by path. quor_app_file matches
 * the path and returns type, body and cache rule, which quor_app_file_answer turns into a whole
 * response. The icon table feeds the manifest, the worker's list of kept files, the worker's
 * version and the path lookup, so a new row reaches all four. The worker starts as a template
 * whose "@@" marks are filled in here, with a version hashed from the files it keeps.
 */
#include "web/ui/app_files.h"

#include "common/text_ids.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/ui/assets.h"
#include "web/ui/html.h"
#include "web/ui/page.h"

namespace quor::web {

namespace {

struct Icon {
  std::string_view path;
  // A function instead of the bytes, so the table can be constexpr although the embedded data is
  // only reachable at run time.
  std::string_view (*png)();
  std::string_view sizes;
  std::string_view purpose;
};
// The first row is also the touch icon that quor_app_head links to, so keep a plain icon there.
constexpr Icon kIcons[] = {
    {"/icons/icon-192.png", app_png_icon_192, "192x192", "any"},
    {"/icons/icon-512.png", app_png_icon_512, "512x512", "any"},
    {"/icons/icon-maskable-512.png", app_png_icon_maskable, "512x512", "maskable"},
};

// The colour the system paints around the app (title bar, splash): the dark theme's.
constexpr std::string_view kAppColour = "#000000";

// The browser may store the answer but must check with the server before using it again, so a new
// manifest or worker is not hidden by an old copy.
constexpr std::string_view kNoCache = "no-cache";

// "/a" under the prefix, as a JSON string's content.
void json_link(sbuf& sb, std::string_view path) { sb_json(sb, quor_link(path)); }

// The search goes on after the inserted text, so a replacement that contains the mark is not
// replaced again: "x" to "xx" turns "axb" into "axxb" and stops. `from` must not be empty, as an
// empty text is found at every position and the loop would not end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// What the worker keeps: the offline page, the manifest and the icons.
std::string shell_list() {
  sbuf sb;
  // The quotes belong to the separators, since json_link writes only the inside of a string; each
  // entry is closed by the piece that follows it.
  sb_puts(sb, "[\"");
  json_link(sb, QUOR_APP_OFFLINE);
  sb_puts(sb, "\",\"");
  json_link(sb, QUOR_APP_MANIFEST);
  for (const Icon& icon : kIcons) {
    sb_puts(sb, "\",\"");
    json_link(sb, icon.path);
  }
  sb_puts(sb, "\"]");
  return sb.str();
}

}  // namespace

std::string quor_app_manifest() {
  sbuf sb;
  sb_puts(sb,
          "{\"name\":\"DRAVE+\",\"short_name\":\"DRAVE+\",\"description\":\"Self-hosted streaming front end\","
          "\"id\":\"");
  json_link(sb, "/");
  sb_puts(sb, "\",\"start_url\":\"");
  json_link(sb, "/");
  sb_puts(sb, "\",\"scope\":\"");
  json_link(sb, "/");
  // A string_view need not end in a zero, so the length is passed along, as the int that "%.*s"
  // requires.
  sb_printf(sb, "\",\"display\":\"standalone\",\"background_color\":\"%.*s\",\"theme_color\":\"%.*s\",\"icons\":[",
            static_cast<int>(kAppColour.size()), kAppColour.data(), static_cast<int>(kAppColour.size()),
            kAppColour.data());
  bool first = true;
  for (const Icon& icon : kIcons) {
    sb_puts(sb, first ? "{\"src\":\"" : ",{\"src\":\"");
    first = false;
    json_link(sb, icon.path);
    sb_puts(sb, "\",\"sizes\":\"");
    sb_puts(sb, icon.sizes);
    sb_puts(sb, "\",\"type\":\"image/png\",\"purpose\":\"");
    sb_puts(sb, icon.purpose);
    sb_puts(sb, "\"}");
  }
  sb_puts(sb, "]}\n");
  return sb.str();
}

std::string quor_app_offline_page() {
  sbuf sb;
  quor_document_head_unthemed(sb, "Offline \xC2\xB7 DRAVE+");
  // The styles are written into the page itself, because a stylesheet could not be fetched when
  // the server is out of reach.
  sb_puts(sb, "<style>\n");
  sb_puts(sb, quor_theme_css());
  sb_putn(sb, quor_css(), quor_css_len());
  sb_puts(sb, quor_offline_css());
  sb_puts(sb, "</style>\n</head>\n<body>\n<main class='offline' id='main'>");
  quor_brand_mark(sb);
  sb_puts(sb,
          "<h1>You are offline</h1><p>DRAVE+ cannot reach its server right now. Check the connection, then try "
          "again.</p><a class='quor-btn' href='");
  sb_html(sb, quor_link("/"));
  sb_puts(sb, "'>Try again</a></main>\n</body></html>\n");
  return sb.str();
}

std::string quor_app_worker() {
  std::string worker(quor_sw_js());
  const std::string shell = shell_list();
  // The cache's name follows everything it keeps: a new build replaces the old copies.
  std::string kept = shell + quor_app_manifest() + quor_app_offline_page();
  // The shell list holds only the icons' paths. Without their bytes, a redrawn icon under the same
  // path would leave the version unchanged.
  for (const Icon& icon : kIcons) kept += icon.png();
  // The hash covers the template with its marks still in it, plus the kept files, so a change to
  // either gives a new version.
  replace_all(worker, "@@VERSION@@", quor_hash_hex(std::string(quor_sw_js()) + kept));
  // The shell is a complete JSON array with its own quotes. The offline and assets links below are
  // only the inside of a string, so the template has to put quotes around those marks.
  replace_all(worker, "@@SHELL@@", shell);
  sbuf offline, assets;
  json_link(offline, QUOR_APP_OFFLINE);
  json_link(assets, "/assets/");
  replace_all(worker, "@@OFFLINE@@", offline.view());
  replace_all(worker, "@@ASSETS@@", assets.view());
  return worker;
}

std::optional<AppFile> quor_app_file(std::string_view path) {
  // Drops the query; without a '?', find gives npos and the whole path stays.
  path = path.substr(0, path.find('?'));
  // Matching the end of the path lets a link prefix stand before it: "/app/sw.js" is found as
  // "/sw.js".
  const auto names = [&](std::string_view own) { return path == own || path.ends_with(own); };
  if (names(QUOR_APP_MANIFEST)) return AppFile{"application/manifest+json", quor_app_manifest(), kNoCache};
  if (names(QUOR_APP_WORKER)) return AppFile{"text/javascript; charset=utf-8", quor_app_worker(), kNoCache};
  if (names(QUOR_APP_OFFLINE)) return AppFile{"text/html; charset=utf-8", quor_app_offline_page(), kNoCache};
  for (const Icon& icon : kIcons)
    if (names(icon.path)) return AppFile{"image/png", std::string(icon.png()), "public, max-age=86400"};
  return std::nullopt;
}

// The status text is followed directly by a header name, so it must end its own line; the empty
// line then closes the headers. The body is joined as a std::string, so zero bytes in a PNG are
// kept.
std::string quor_app_file_answer(const AppFile& file) {
  return out_status_text(200) + "Content-Type: " + std::string(file.type) +
         "\r\nCache-Control: " + std::string(file.cache_control) + "\r\n\r\n" + file.body;
}

void quor_app_head(sbuf& sb) {
  sb_puts(sb, "<link rel='manifest' href='");
  sb_html(sb, quor_link(QUOR_APP_MANIFEST));
  sb_printf(sb, "'>\n<meta name='theme-color' content='%.*s'>\n<link rel='apple-touch-icon' href='",
            static_cast<int>(kAppColour.size()), kAppColour.data());
  sb_html(sb, quor_link(kIcons[0].path));
  sb_puts(sb, "'>\n");
}

}  // namespace quor::web
