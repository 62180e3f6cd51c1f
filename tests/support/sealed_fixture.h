// Kept files in tests: a fixture written sealed, as the cache writers write it, the
// contents of a kept file read back without its seal (none when it does not verify), and
// the ways a kept file is found damaged on disk. Reading here never removes the file,
// unlike the readers under test.
#pragma once

#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files.h"
#include "common/sealed_file.h"

namespace quor::test {

inline void put_sealed(const std::string& path, std::string_view contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << quor_seal(contents);
}

inline std::optional<std::string> unsealed(const std::string& path) {
  const auto text = quor_read_file(path);
  const auto contents = text ? quor_unseal(*text) : std::nullopt;
  return contents ? std::optional<std::string>(*contents) : std::nullopt;
}

struct DamagedFile {
  std::string what;  // how it was damaged
  std::string text;  // the file's text
};

// The kept file of `contents` (2 bytes or more) cut short, grown, with one bit flipped in
// the middle of the contents, written without a seal, reduced to its seal line, and empty.
inline std::vector<DamagedFile> damaged_files(std::string_view contents) {
  const std::string sealed = quor_seal(contents);
  std::string flipped = sealed;
  flipped[sealed.size() - contents.size() / 2 - 1] ^= 0x01;
  return {{"cut short", sealed.substr(0, sealed.size() - 1)},
          {"grown", sealed + " "},
          {"a bit flipped", flipped},
          {"not sealed", std::string(contents)},
          {"the seal line alone", sealed.substr(0, sealed.find('\n') + 1)},
          {"empty", ""}};
}

}  // namespace quor::test
