/*
 * Writes contents behind a line giving their length and checksum, and checks that line when
 * reading. quor_read_sealed loads the whole file and verifies both values, deleting a file that
 * fails. quor_read_sealed_head reads only the start and compares the length with the file's size.
 * Both parse the line through seal_line.
 */
#include "common/sealed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>

#include "common/atomic_file.h"
#include "common/checksum.h"
#include "common/files.h"
#include "common/unique_fd.h"

namespace {

constexpr std::string_view kSeal = "sealed ";

// The checksum of a seal: CRC-32 in eight hex digits. It is checked on every read of a kept
// file, models of several hundred KiB included.
std::string checksum(std::string_view contents) { return quor_crc32_hex(quor_crc32(contents)); }

// The length a seal line gives ("sealed <length> <checksum>"), with the line's own size.
struct SealLine {
  std::size_t length = 0;
  std::size_t size = 0;  // through the newline
  std::string_view checksum;
};

// Only parses; comparing the values is left to the callers. The checksum returned is a view into
// `file`, which must outlive it.
std::optional<SealLine> seal_line(std::string_view file) {
  if (!file.starts_with(kSeal)) return std::nullopt;
  const auto eol = file.find('\n');
  if (eol == std::string_view::npos) return std::nullopt;
  const std::string_view line = file.substr(kSeal.size(), eol - kSeal.size());
  const auto space = line.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  SealLine seal{0, eol + 1, line.substr(space + 1)};
  const auto [end, ec] = std::from_chars(line.data(), line.data() + space, seal.length);
  // The number must reach right up to the space, so a length such as "12x" is refused.
  if (ec != std::errc() || end != line.data() + space) return std::nullopt;
  return seal;
}

}  // namespace

std::string quor_seal_line(std::string_view contents) {
  return std::string(kSeal) + std::to_string(contents.size()) + " " + checksum(contents) + "\n";
}

std::string quor_seal(std::string_view contents) { return quor_seal_line(contents) + std::string(contents); }

std::optional<std::string_view> quor_unseal(std::string_view file) {
  const auto seal = seal_line(file);
  if (!seal) return std::nullopt;
  const std::string_view contents = file.substr(seal->size);
  if (contents.size() != seal->length || seal->checksum != checksum(contents)) return std::nullopt;
  return contents;
}

bool quor_write_sealed(const std::string& path, std::string_view contents) {
  // A bare file name, or a file directly under "/", has no directory to make.
  if (const auto slash = path.rfind('/'); slash != std::string::npos && slash > 0) quor_mkdir_p(path.substr(0, slash));
  return quor_replace_file(path, {quor_seal_line(contents), contents}, FileDurability::remade);
}

std::optional<std::string> quor_read_sealed(const std::string& path) {
  auto text = quor_read_file(path);
  if (!text) return std::nullopt;
  const auto contents = quor_unseal(*text);
  if (!contents) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  // `contents` is a view into `text`, so its size is taken before the erase and the view is not
  // used afterwards.
  text->erase(0, text->size() - contents->size());  // the seal line goes, in place
  return text;
}

std::optional<SealedHead> quor_read_sealed_head(const std::string& path, std::size_t max) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // Size and time come from the open descriptor, so they describe the same file as the bytes read
  // even if the path is replaced meanwhile.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The seal line is short: "sealed " and two numbers.
  std::string text(max + 64, '\0');
  const ssize_t got = ::pread(fd.get(), text.data(), text.size(), 0);
  if (got <= 0) return std::nullopt;
  text.resize(static_cast<std::size_t>(got));
  const auto seal = seal_line(text);
  // For 100000 bytes of contents the seal line takes 7 + 6 + 1 + 8 + 1 = 23 bytes, so the file
  // must be 100023 long.
  if (!seal || static_cast<std::size_t>(st.st_size) != seal->size + seal->length) return std::nullopt;
  text.erase(0, seal->size);
  // The extra 64 bytes read may hold more contents than were asked for.
  if (text.size() > max) text.resize(max);
  return SealedHead{std::move(text), st.st_mtim.tv_sec};
}
