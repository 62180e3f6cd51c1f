/*
 * Maps a sealed file, verifies it in place and exposes its contents as a view, with one object
 * owning each mapping.
 */
#include "api/catalog/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include "common/sealed_file.h"
#include "common/unique_fd.h"

namespace quor::api {

std::optional<MappedFile> MappedFile::open_sealed(const std::string& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));  // the mapping keeps the file
  if (!fd) return std::nullopt;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const auto size = static_cast<std::size_t>(st.st_size);
  // mmap refuses a length of 0, so an empty file keeps a null pointer and goes to the seal check
  // as empty text.
  void* p = size > 0 ? ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0) : nullptr;
  if (p == MAP_FAILED) return std::nullopt;
  // Owned from here on, so the early return below unmaps it too.
  MappedFile out(static_cast<const char*>(p), size);
  const auto contents = quor_unseal(std::string_view(out.data_, out.size_));
  if (!contents) {
    ::unlink(path.c_str());
    return std::nullopt;
  }
  out.contents_ = *contents;
  return out;
}

// The emptied source unmaps nothing in its destructor. The mapping keeps its address, so contents_
// stays valid in the new owner.
MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      contents_(std::exchange(other.contents_, {})) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    contents_ = std::exchange(other.contents_, {});
  }
  return *this;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace quor::api
