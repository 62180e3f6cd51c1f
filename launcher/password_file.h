// The web password read from a file (--password-file), so it never has to stand on the
// command line: the file must be a regular file of this user that nobody else may read.
#pragma once

#include <optional>
#include <string>

struct PasswordFile {
  std::optional<std::string> password;  // the first line, without its line end
  std::string error;                    // why there is none
};

// A systemd credential ($CREDENTIALS_DIRECTORY/password) comes as systemd 254 and later
// hand it: owned by root, mode 0400 with an ACL that lets the service's user read it (which
// shows as a group read bit), in a directory only systemd writes. So a credential may also
// belong to root and be readable through the group bits; nobody else may write it, and
// other users may not read it, as for any password file.
enum class PasswordFileKind { owner_only, systemd_credential };

PasswordFile read_password_file(const std::string& path, PasswordFileKind kind = PasswordFileKind::owner_only);
