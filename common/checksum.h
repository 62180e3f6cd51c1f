// CRC-32 (zlib's) over text, for checks that run on every request over large kept files and
// models and so have to run at memory speed: the seals of kept files, the tags of models.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The CRC-32 of `data`, continuing from `crc` (the value over what came before it).
std::uint32_t quor_crc32(std::string_view data, std::uint32_t crc = 0);
// `crc` in eight lower-case hex digits.
std::string quor_crc32_hex(std::uint32_t crc);
