// A set of 64-bit nonces, each with the time until which it must be kept, in one file laid
// out as an open-addressing hash table of fixed-size slots. A lookup reads a few slots,
// whatever the number of entries; an insertion rewrites one slot in place, or, when the
// table is crowded, writes a table twice the size (without the expired entries) beside it
// and renames it over the old one, so a failed write never loses what the file held.
// Writers take a lock file beside the table; readers hold a shared lock on the table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NonceEntry {
  std::uint64_t nonce = 0;
  long long until = 0;  // kept while `until` >= now; must be above 0
};

// Adds the entries at time `now`; false when the file cannot be written.
bool quor_nonce_index_add(const std::string& path, const std::vector<NonceEntry>& entries, long long now);

enum class NonceLookup { absent, present, unreadable };
// Whether `nonce` is in the index (a missing file holds nothing).
NonceLookup quor_nonce_index_find(const std::string& path, std::uint64_t nonce);

enum class NonceIndexState { absent, intact, damaged, unreadable };
// Whether the file is a whole index: absent, intact, damaged (a regular file that is not
// one: cut short, grown, or with another header), or unreadable (no access, not a file).
NonceIndexState quor_nonce_index_state(const std::string& path);

// When the file is still damaged (looked at again under the writers' lock), moves it to
// `aside` and writes an empty index in its place. True when the file at `path` is an
// intact index afterwards (also when another process mended it first).
bool quor_nonce_index_reset(const std::string& path, const std::string& aside);
