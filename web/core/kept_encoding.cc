#include "web/core/kept_encoding.h"

#include <brotli/encode.h>

#include <cstdint>

#include "common/accept_encoding.h"
#include "common/env.h"

namespace quor::web {

bool quor_brotli_allowed() {
  const std::string mode = env_text("SERVER_COMPRESSION");
  return mode != "off" && mode != "gzip";
}

bool quor_request_takes_brotli() {
  return quor_brotli_allowed() && read_accept_encoding(env_text("HTTP_ACCEPT_ENCODING")).brotli_weight() > 0;
}

std::optional<std::string> quor_brotli(std::string_view body) {
  std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
  if (size == 0) return std::nullopt;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(QUOR_KEPT_BROTLI_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, body.size(),
                             reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return std::nullopt;
  out.resize(size);
  return out;
}

}  // namespace quor::web
