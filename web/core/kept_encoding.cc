/*
 * Combines the server's compression mode with the request's Accept-Encoding to decide on brotli,
 * and compresses pages.
 */
#include "web/core/kept_encoding.h"

#include "common/accept_encoding.h"
#include "common/brotli_encode.h"
#include "common/env.h"

namespace quor::web {

bool quor_brotli_allowed() {
  const std::string mode = env_text("SERVER_COMPRESSION");
  // Any other mode, even an empty one, allows brotli.
  return mode != "off" && mode != "gzip";
}

bool quor_request_takes_brotli() {
  return quor_brotli_allowed() && read_accept_encoding(env_text("HTTP_ACCEPT_ENCODING")).brotli_weight() > 0;
}

std::optional<std::string> quor_brotli(std::string_view body) { return brotli_encode(body, QUOR_KEPT_BROTLI_QUALITY); }

}  // namespace quor::web
