// The identity file: who the owner signed in to DRAVE+ as. identity.json in the default
// data directory holds {"userId":...,"email":...,"savedAt":...} on one line, owner-only;
// the sign-in writes it, the launcher, whoami and the API routes read it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/identity_file.h"

struct identity {
  std::string user_id;  // empty: not signed in
  std::string email;
  bool signed_in() const { return !user_id.empty(); }
};

// <default data dir>/identity.json; creates the directory first.
std::string identity_path();

// The stored identity; empty when the file is missing or names no user id. Besides
// "userId", files from other writers may use "UserId", "userID", "id" or "sub".
identity identity_load();

// Replaces the file in one step (temporary file, synced, then rename: common/atomic_file.h),
// readable by the owner only. Values that are not valid UTF-8 get U+FFFD for the broken bytes so the file stays
// valid JSON. False when it cannot be written.
bool identity_save(const std::string& path, std::string_view user_id, std::string_view email, long long saved_at);

// The loose string reader used on sign-in replies and identity files: the value of the
// first "name" anywhere in `text` when a string follows its colon, with escapes decoded,
// cut to `max_len` bytes. None when missing, not a string, or empty.
std::optional<std::string> json_string_field(std::string_view text, std::string_view name, std::size_t max_len);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD, one per byte
// (what the identity file has always stored; utf8_repaired in common/utf8.h writes one
// per ill-formed part).
std::string utf8_repaired_per_byte(std::string_view text);
