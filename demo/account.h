// The demo account: one DRAVE+ user whose e-mail and password come from the settings, with
// a user id derived from the e-mail, memberships and profiles, a sign-in token, and (on a
// fresh store) some viewing progress and a watchlist so the personal shelves have content.
#pragma once

#include <cstdint>
#include <string>

#include "demo/catalogue.h"
#include "demo/links.h"
#include "demo/store.h"

namespace demo {

struct Account {
  std::string email;
  std::string password;
  std::string user_id;  // a UUID-shaped text: no "_", so it fits every store key
  std::string display_name = "Demo Viewer";
};

// The profile "Kids": the service shows it family titles only.
inline constexpr int KIDS_PROFILE = 1;

Account make_account(std::string email, std::string password);

// The GetUserInfos reply.
std::string account_record(const Account& account, const Links& links);

// A JWT-shaped token (not signed with any real key) whose payload names the user id under
// "nameid", as the service's tokens do.
std::string sign_in_token(const Account& account, std::int64_t now);

// Sample progress and watchlist records of profiles 0, 1 and 10, whose durations and
// sizes are those of the files the catalogue indexes for each title.
void seed_store(KeyValueStore& store, const Catalogue& catalogue, const Account& account);

}  // namespace demo
