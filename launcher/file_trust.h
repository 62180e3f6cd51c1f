// Whether a file the launcher acts on (a settings file, a program a settings file names)
// can only have been written by its owner or root: anything else could make a run start a
// program of someone else's with the web password in its environment.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

// Why the file described by `st` may be written by someone other than root or this user,
// or none: it belongs to root or to this user, and neither its group nor others may write it.
std::optional<std::string> others_may_write(const struct stat& st);

// The same for the file at `path` (symbolic links followed); none when there is no such file
// (whoever uses it says so).
std::optional<std::string> others_may_write(const std::string& path);
