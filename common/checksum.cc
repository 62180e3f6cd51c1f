/*
 * Runs zlib's CRC-32 over text and formats the result as hex.
 */
#include "common/checksum.h"

#include <zlib.h>

#include <cstdio>

std::uint32_t quor_crc32(std::string_view data, std::uint32_t crc) {
  return static_cast<std::uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

std::string quor_crc32_hex(std::uint32_t crc) {
  // Eight digits plus the terminating NUL; small values are zero-padded.
  char out[9];
  std::snprintf(out, sizeof out, "%08lx", static_cast<unsigned long>(crc));
  return out;
}
