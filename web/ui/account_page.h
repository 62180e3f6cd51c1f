// The /account page: who is signed in, active memberships, the profiles to choose from,
// the whole continue-watching list and the watchlist as grids; and the page for a visitor
// the service does not know, which says how to sign in.
#pragma once

#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

struct AccountPage {
  const quor::json::Value* account = nullptr;    // the API's /account answer
  const quor::json::Value* continued = nullptr;  // the items of /continue, or null when it failed
  const quor::json::Value* watchlist = nullptr;  // the items of /watchlist, or null when it failed
  int profile = 0;                               // the profile being shown
};

// The content inside the page shell.
void quor_account_content(sbuf& sb, const AccountPage& page);
// Content for a visitor without a DRAVE+ identity; `unknown` when the service does not
// know the signed-in id.
void quor_account_signed_out(sbuf& sb, bool unknown);
// Whole pages (shell included).
void quor_account_page(sbuf& sb, const AccountPage& page);
void quor_account_signed_out_page(sbuf& sb, bool unknown);

}  // namespace quor::web
