/*
 * Serves the player script at an address that contains the hash of its content. The link and the
 * answer both go through player_asset, which reads and hashes the file on each call, so a changed
 * file gets a new address and the old one answers 404. That is what allows the answer to be cached
 * as immutable.
 */
#include "web/ui/player_assets.h"

#include <unistd.h>

#include "common/files.h"
#include "common/text_ids.h"
#include "web/core/config.h"
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

std::string assets_dir() {
  if (auto dir = quor_config_opt("QUOR_WEB_ASSETS_DIR")) return *dir;
  char path[4096];
  // readlink adds no terminating zero, so the returned length bounds the string. On failure the
  // path stays empty and the directory becomes "./assets".
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  const auto slash = exe.rfind('/');
  return (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "/assets";
}

}  // namespace

std::optional<PlayerAsset> player_asset(std::string_view name) {
  // Checked before a path is built, so no other name reaches the file system.
  if (name != HLS_ASSET) return std::nullopt;
  auto bytes = quor_read_file(assets_dir() + "/" + std::string(name));
  if (!bytes) return std::nullopt;
  PlayerAsset asset{std::move(*bytes), ""};
  asset.hash = quor_hash_hex(asset.bytes);
  return asset;
}

std::optional<std::string> player_asset_link(std::string_view name) {
  const auto asset = player_asset(name);
  if (!asset) return std::nullopt;
  return quor_link("/assets/" + asset->hash + "/" + std::string(name));
}

std::string player_asset_answer(std::string_view path) {
  std::string_view rest = path.substr(0, path.find('?'));
  if (!rest.starts_with("/assets/")) return quor_error_answer(404, "There is no file at this address.");
  rest.remove_prefix(8);
  const auto slash = rest.find('/');
  const std::string_view hash = rest.substr(0, slash);
  // "/assets/ab/hls.min.js" gives hash "ab" and name "hls.min.js"; without the second slash the
  // name is empty and the answer is 404.
  const std::string_view name = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  const auto asset = player_asset(name);
  if (!asset || asset->hash != hash) return quor_error_answer(404, "There is no file at this address.");
  return out_status_text(200) + "Content-Type: text/javascript; charset=utf-8\r\n" +
         "Cache-Control: public, max-age=31536000, immutable\r\n" + "X-Content-Type-Options: nosniff\r\n\r\n" +
         asset->bytes;
}

}  // namespace quor::web
