// The web password read from a file (--password-file), so it never has to stand on the
// command line: the file must be a regular file of this user that nobody else may read.
#pragma once

#include <optional>
#include <string>

struct PasswordFile {
  std::optional<std::string> password;  // the first line, without its line end
  std::string error;                    // why there is none
};

PasswordFile read_password_file(const std::string& path);
