// Who the navigation's user chip shows: the active profile of the signed-in DRAVE+ account
// (its name, as the account page shows it, and its picture), taken from the API's account
// model; without an account the owner's own label. The chip draws a profile without a
// picture as its letter on the profile's own colour.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace quor::web {

struct HeaderIdentity {
  std::string name;
  std::string picture;  // an address for quor_img; empty when the profile has none
  int profile = -1;     // the profile number; -1 for the owner's own label
};

// The active profile ("profile") among the account model's "profiles"; none when the model
// names no such profile or the profile has no name.
std::optional<HeaderIdentity> quor_identity_from_account(const quor::json::Value& account);

// This request's identity: the account model's active profile when the API gives one,
// else none (the caller falls back to the owner's label). Asked once per process.
const std::optional<HeaderIdentity>& quor_header_identity();
// The name the chip shows without a profile: the owner's display name (from the identity
// file, with the password gate), else the e-mail, else "Owner"; at most 255 bytes. The raw
// user id is never shown.
std::string quor_owner_label();
// What the chip shows, for the tags of kept pages: the profile, else the owner's label.
std::string quor_header_identity_signature();

// The letter avatar's colour of profile `profile` (one of eight, each with white text at AA
// contrast); the owner's label (-1) has the first.
std::string_view quor_avatar_colour(int profile);

}  // namespace quor::web
