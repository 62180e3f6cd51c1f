/*
 * Keeps a hash table file consistent between processes. Adding and resetting take turns on the
 * ".lock" file, which stays in place when a rename swaps the table, while a lock on the table
 * itself covers a slot rewritten in place. An addition loads the whole table, tries write_in_place
 * for a single entry and otherwise calls rebuild; a lookup probes the file directly. Both walk
 * forward from home_of, wrapping at the end, so they agree on where a nonce can be.
 */
#include "common/nonce_index.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "common/atomic_file.h"
#include "common/unique_fd.h"

namespace {

constexpr std::string_view MAGIC = "dravel nonces 1\n";  // 16 bytes
constexpr std::size_t HEADER = 16;
constexpr std::size_t FIRST_SLOTS = 1024;
// Slots an insertion looks at before the table grows.
constexpr std::size_t MAX_PROBE = 32;

// Written to the file byte for byte, so field order, size and the machine's byte order are part of
// the format.
struct Slot {
  std::uint64_t nonce = 0;
  std::int64_t until = 0;  // 0: an empty slot
};
static_assert(sizeof(Slot) == 16);

// `slots` must be a power of two: with 1024 the mask 1023 keeps the low ten bits. Changing the
// mixing would make entries in existing files unfindable.
std::size_t home_of(std::uint64_t nonce, std::size_t slots) {
  std::uint64_t z = nonce + 0x9e3779b97f4a7c15ULL;  // splitmix64
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return static_cast<std::size_t>(z ^ (z >> 31)) & (slots - 1);
}

// The number of slots of an open table file; 0 when it is not one.
std::size_t slot_count(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(HEADER + sizeof(Slot))) return 0;
  const auto slots = (static_cast<std::size_t>(st.st_size) - HEADER) / sizeof(Slot);
  char magic[HEADER];
  // The power-of-two test catches a cut file such as one of 100 bytes: (100 - 16) / 16 = 5 slots,
  // and 5 & 4 is not 0.
  if ((slots & (slots - 1)) != 0 || ::pread(fd, magic, HEADER, 0) != static_cast<ssize_t>(HEADER) ||
      std::string_view(magic, HEADER) != MAGIC)
    return 0;
  return slots;
}

bool read_slot(int fd, std::size_t i, Slot& slot) {
  return ::pread(fd, &slot, sizeof slot, static_cast<off_t>(HEADER + i * sizeof slot)) == sizeof slot;
}

// Places the entry into an in-memory table; false when its probe run is full.
bool place(std::vector<Slot>& table, const Slot& entry, long long now) {
  const std::size_t n = table.size();
  for (std::size_t k = 0, i = home_of(entry.nonce, n); k < MAX_PROBE && k < n; ++k, i = (i + 1) & (n - 1)) {
    Slot& s = table[i];
    if (s.until == 0 || s.until < now || s.nonce == entry.nonce) {
      if (s.nonce == entry.nonce && s.until > entry.until) return true;
      s = entry;
      return true;
    }
  }
  return false;
}

// Writes a new table with the live entries of `old` and the new `entries` beside `path` and
// renames it over `path`.
bool rebuild(const std::string& path, const std::vector<Slot>& old, const std::vector<NonceEntry>& entries,
             long long now) {
  std::size_t live = entries.size();
  for (const Slot& s : old) live += s.until != 0 && s.until >= now;
  for (std::size_t slots = FIRST_SLOTS; slots <= (std::size_t{1} << 30); slots *= 2) {
    // Starts at most half full: 512 entries fit 1024 slots, 513 need 2048. `live` counts a nonce
    // found in both lists twice, so it can overestimate but not fall short.
    if (slots < live * 2) continue;
    std::vector<Slot> table(slots);
    bool fits = true;
    for (const Slot& s : old)
      if (fits && s.until != 0 && s.until >= now) fits = place(table, s, now);
    for (const NonceEntry& e : entries)
      if (fits) fits = place(table, Slot{e.nonce, e.until}, now);
    if (!fits) continue;
    const std::string_view slots_bytes(reinterpret_cast<const char*>(table.data()), table.size() * sizeof(Slot));
    return quor_replace_file(path, {MAGIC, slots_bytes}, FileDurability::only_copy);
  }
  return false;
}

// Writes one entry into a free slot of its probe run in place; false when the run is full.
std::optional<bool> write_in_place(int fd, const std::vector<Slot>& table, const NonceEntry& entry, long long now) {
  // An empty optional means the run is full and the caller must rebuild; false means that locking,
  // writing or syncing failed.
  const std::size_t n = table.size();
  for (std::size_t k = 0, i = home_of(entry.nonce, n); k < MAX_PROBE && k < n; ++k, i = (i + 1) & (n - 1)) {
    const Slot& s = table[i];
    // The slot taken is empty, expired or holds the same nonce. Writing here never empties a slot,
    // which lets a lookup stop at the first empty one.
    if (s.until != 0 && s.until >= now && s.nonce != entry.nonce) continue;
    const Slot slot{entry.nonce, entry.until};
    // Keeps readers from seeing half a slot; released before the slower sync so they need not wait
    // for the disk.
    if (::flock(fd, LOCK_EX) != 0) return false;
    const bool ok = ::pwrite(fd, &slot, sizeof slot, static_cast<off_t>(HEADER + i * sizeof slot)) == sizeof slot;
    ::flock(fd, LOCK_UN);
    return ok && ::fdatasync(fd) == 0;
  }
  return std::nullopt;
}

}  // namespace

bool quor_nonce_index_add(const std::string& path, const std::vector<NonceEntry>& entries, long long now) {
  if (entries.empty()) return true;
  UniqueFd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return false;
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
  // Just a missing file may start a new table; after another error, rebuilding could replace
  // entries that are still there.
  if (!fd && errno != ENOENT) return false;
  const std::size_t n = fd ? slot_count(fd.get()) : 0;
  if (fd && n == 0) return false;  // a file that is not a table: keep it rather than lose what it held
  std::vector<Slot> old(n);
  const auto bytes = old.size() * sizeof(Slot);
  if (n > 0 && ::pread(fd.get(), old.data(), bytes, HEADER) != static_cast<ssize_t>(bytes)) return false;
  // Several entries go through rebuild, so one rename brings in all of them or none.
  if (n > 0 && entries.size() == 1)
    if (const auto done = write_in_place(fd.get(), old, entries.front(), now)) return *done;
  return rebuild(path, old, entries, now);
}

NonceLookup quor_nonce_index_find(const std::string& path, std::uint64_t nonce) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno == ENOENT ? NonceLookup::absent : NonceLookup::unreadable;
  if (::flock(fd.get(), LOCK_SH) != 0) return NonceLookup::unreadable;
  const std::size_t n = slot_count(fd.get());
  if (n == 0) return NonceLookup::unreadable;
  Slot s;
  for (std::size_t k = 0, i = home_of(nonce, n); k < n; ++k, i = (i + 1) & (n - 1)) {
    if (!read_slot(fd.get(), i, s)) return NonceLookup::unreadable;
    if (s.until == 0) return NonceLookup::absent;
    // Expiry is not looked at: an expired nonce counts as present until its slot is reused or the
    // table is rebuilt.
    if (s.nonce == nonce) return NonceLookup::present;
  }
  return NonceLookup::absent;
}

NonceIndexState quor_nonce_index_state(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno == ENOENT ? NonceIndexState::absent : NonceIndexState::unreadable;
  struct stat st {};
  // Opening a directory for reading succeeds, so the type test is what keeps it from counting as
  // damaged and being moved aside.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return NonceIndexState::unreadable;
  return slot_count(fd.get()) == 0 ? NonceIndexState::damaged : NonceIndexState::intact;
}

bool quor_nonce_index_reset(const std::string& path, const std::string& aside) {
  UniqueFd lock(::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock || ::flock(lock.get(), LOCK_EX) != 0) return false;
  const NonceIndexState state = quor_nonce_index_state(path);
  if (state == NonceIndexState::intact) return true;
  if (state == NonceIndexState::unreadable) return false;
  if (state == NonceIndexState::damaged && ::rename(path.c_str(), aside.c_str()) != 0 && errno != ENOENT) return false;
  // With no entries this writes 1024 empty slots, 16 + 16384 = 16400 bytes; `now` has nothing to
  // act on.
  return rebuild(path, {}, {}, 0);
}
