/*
 * Judges from owner and mode bits alone whether someone else may change a file.
 */
#include "launcher/file_trust.h"

#include <unistd.h>

std::optional<std::string> others_may_write(const struct stat& st) {
  // The owner is tested first, because an owner can change the mode bits at any time.
  if (st.st_uid != 0 && st.st_uid != ::geteuid())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  if ((st.st_mode & S_IWOTH) != 0) return std::string("may be written by every user");
  if ((st.st_mode & S_IWGRP) != 0) return "may be written by the group (gid " + std::to_string(st.st_gid) + ")";
  return std::nullopt;
}

std::optional<std::string> others_may_write(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return others_may_write(st);
}
