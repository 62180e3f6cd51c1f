// A whole file mapped read-only into memory, for large files that are only looked at and
// passed on (the stored home model): no copy into a buffer of our own, and the pages come
// straight from the page cache. Cache files are replaced by rename, never rewritten in
// place, so the mapped contents stay whole while the mapping lives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::api {

class MappedFile {
 public:
  // None when the file cannot be opened, examined or mapped.
  static std::optional<MappedFile> open(const std::string& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view view() const { return {data_, size_}; }

 private:
  MappedFile(const char* data, std::size_t size) : data_(data), size_(size) {}

  const char* data_ = nullptr;  // null for an empty file
  std::size_t size_ = 0;
};

}  // namespace quor::api
