// A sealed cache file mapped read-only into memory, for large files that are only looked at
// and passed on (the stored home model): no copy into a buffer of our own, and the pages
// come straight from the page cache. Cache files are replaced by rename, never rewritten in
// place, so the mapped contents stay whole while the mapping lives; the seal is checked
// over the mapping before its contents are used.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::api {

class MappedFile {
 public:
  // The sealed file at `path`, mapped; none when it cannot be opened, examined or mapped,
  // or does not verify (such a file is removed, so that it is made again).
  static std::optional<MappedFile> open_sealed(const std::string& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The contents after the seal line.
  std::string_view view() const { return contents_; }

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}

  const char* data_ = nullptr;  // the whole mapping
  std::size_t size_ = 0;
  std::string_view contents_;
};

}  // namespace quor::api
