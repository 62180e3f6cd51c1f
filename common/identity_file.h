// The one reader of the identity file: who the owner signed in to DRAVE+ as. identity.json
// in the data directory holds {"userId":...,"email":...,"savedAt":...}; the launcher's
// sign-in writes it, the launcher (status, whoami, the routes' environment) and the API's
// gate read it through here, so both always agree on what it says.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t IDENTITY_USER_MAX = 127;
inline constexpr std::size_t IDENTITY_TEXT_MAX = 255;  // e-mail and display name

struct IdentityRecord {
  std::string user_id;  // empty: the file names no user
  std::string email;
  std::string name;
};

// The identity stored at `path`; none when the file is missing or not a JSON object. Each
// member comes from the first of its names holding a non-empty string within its limit:
// user id "userId", "UserId", "userID", "id", "sub" (other writers use the later ones);
// e-mail "email", "Email", "userEmail"; display name "name", "Name", "displayName".
std::optional<IdentityRecord> identity_file_read(const std::string& path);
