// Kept files that prove they are whole: a first line "sealed <length> <checksum>" in front
// of the contents, so a file cut short, grown or damaged on disk is known as such and is
// never served. Written owner-only, beside the final path and renamed into place.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// The seal line of `contents` ("sealed <length> <checksum>\n"), for writers that write
// the contents after it themselves.
std::string quor_seal_line(std::string_view contents);
// The file text for `contents`: the seal line, then the contents.
std::string quor_seal(std::string_view contents);
// The contents of a sealed file text; none when the seal is missing or does not match.
std::optional<std::string_view> quor_unseal(std::string_view file);

// Writes `contents` sealed to `path` (0600, through "<path>.tmp<pid>" and a rename, not
// synced: common/atomic_file.h), making its directory first; false on failure, with the
// temporary file removed.
bool quor_write_sealed(const std::string& path, std::string_view contents);
// The contents of the sealed file at `path`; none when it is missing. A file that does not
// verify is removed, so that it is made again.
std::optional<std::string> quor_read_sealed(const std::string& path);

// The start of a sealed file's contents, read without the rest.
struct SealedHead {
  std::string text;     // at most the bytes asked for
  std::time_t written;  // the file's modification time
};
// The first `max` bytes of the contents of the sealed file at `path`, when its size agrees
// with its seal. The checksum is not checked (that needs every byte): a reader that trusts
// more than these bytes reads the whole through quor_read_sealed, which does.
std::optional<SealedHead> quor_read_sealed_head(const std::string& path, std::size_t max);
