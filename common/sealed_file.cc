#include "common/sealed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "common/checksum.h"
#include "common/fd_io.h"
#include "common/files.h"
#include "common/unique_fd.h"

namespace {

constexpr std::string_view kSeal = "sealed ";

// The checksum of a seal: CRC-32 in eight hex digits. It is checked on every read of a kept
// file, models of several hundred KiB included.
std::string checksum(std::string_view contents) { return quor_crc32_hex(quor_crc32(contents)); }

}  // namespace

std::string quor_seal_line(std::string_view contents) {
  return std::string(kSeal) + std::to_string(contents.size()) + " " + checksum(contents) + "\n";
}

std::string quor_seal(std::string_view contents) { return quor_seal_line(contents) + std::string(contents); }

std::optional<std::string_view> quor_unseal(std::string_view file) {
  if (!file.starts_with(kSeal)) return std::nullopt;
  const auto eol = file.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  const std::string_view line = file.substr(kSeal.size(), eol - kSeal.size());
  const auto space = line.find(' ');
  std::size_t length = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + space, length);
  if (space == std::string_view::npos || ec != std::errc() || end != line.data() + space) return std::nullopt;
  const std::string_view contents = file.substr(eol + 1);
  if (contents.size() != length || line.substr(space + 1) != checksum(contents)) return std::nullopt;
  return contents;
}

bool quor_write_sealed(const std::string& path, std::string_view contents) {
  if (const auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) quor_mkdir_p(path.substr(0, slash));
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  const bool written = fd && write_all(fd.get(), quor_seal(contents));
  if (!written || ::close(fd.release()) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> quor_read_sealed(const std::string& path) {
  auto text = quor_read_file(path);
  if (!text) return std::nullopt;
  const auto contents = quor_unseal(*text);
  if (!contents) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  text->erase(0, text->size() - contents->size());  // the seal line goes, in place
  return text;
}
