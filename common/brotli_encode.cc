/*
 * Compresses into a buffer of brotli's worst-case size, then cuts it to the length used.
 */
#include "common/brotli_encode.h"

#include <brotli/encode.h>

#include <cstdint>

std::optional<std::string> brotli_encode(std::string_view body, int quality) {
  std::size_t size = BrotliEncoderMaxCompressedSize(body.size());
  // The bound is 0 when it would overflow.
  if (size == 0) return std::nullopt;
  std::string out(size, '\0');
  // `size` goes in as the capacity and comes back as the length written.
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, body.size(),
                             reinterpret_cast<const std::uint8_t*>(body.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}
