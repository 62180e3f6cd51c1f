// The password token: what the "quor_pw" cookie carries instead of the password. One
// module, shared by the API gate and the web gate, so a cookie the web sets passes both.
//
// A token reads "<issued>.<nonce>.<mac>": the time it was issued (seconds since the epoch),
// 16 random hex digits, and HMAC-SHA-256 keyed with the password over a fixed label, the
// time and the nonce (64 lower-case hex digits). So the cookie never reveals the password,
// it expires with the cookie's age, and one visitor's sign-out ends that visitor's token
// only: signing out puts the nonce on the signed-out list until the token would expire.
#pragma once

#include <string>
#include <string_view>

// How long a token (and the cookie that carries it) lasts: 30 days.
inline constexpr int QUOR_TOKEN_MAX_AGE = 30 * 24 * 3600;
// Longest token text either gate looks at.
inline constexpr std::size_t QUOR_TOKEN_MAX = 255;

// A new token issued now; "" when `password` is empty (no password configured).
std::string quor_password_token(std::string_view password);
// The token for a given issue time and nonce (16 hex digits); "" without a password.
std::string quor_password_token_at(std::string_view password, long long issued, std::string_view nonce);

// Whether `token` was issued with `password` at most `max_age` seconds before `now` (and
// not more than a minute after it). The comparison takes the same time wherever it differs.
bool quor_password_token_valid(std::string_view token, std::string_view password, long long now,
                               int max_age = QUOR_TOKEN_MAX_AGE);

// The signed-out list in the data directory, shared by the gates of both daemons: an index
// keyed by the tokens' nonces, so a list of any size is checked in a few reads.
std::string quor_signed_out_path(const std::string& data_dir);
// Puts the token's nonce on the list (until the token would expire anyway); false when the
// token is malformed or the list cannot be written.
bool quor_token_sign_out(const std::string& list_path, std::string_view token, long long now);
// Whether the token's nonce is on the list; a list that cannot be read counts as holding it.
// A list found damaged (cut short, grown, another header) is mended at once
// (quor_signed_out_recover, logged as an error on standard error), so the damage costs
// each visitor one new sign-in, never a sign-in that loops back for good.
bool quor_token_signed_out(const std::string& list_path, std::string_view token);

// The state of the list: absent (nobody signed out yet), intact, damaged (a file that is
// not a whole list), or unreadable (no access, or not a file: nothing is mended then, and
// every token counts as signed out).
enum class SignedOutList { absent, intact, damaged, unreadable };
SignedOutList quor_signed_out_state(const std::string& list_path);

// Recovers from a damaged list soundly: every token issued before `since` (the gates give
// the second after the damage was found) is refused from then on ("<list>.since" holds that time, written first), the
// damaged file is set aside
// ("<list>.damaged") and a fresh empty list takes its place. What the old list held is
// lost, so no token it may have named passes; each visitor signs in once more. True when
// the list is intact afterwards.
bool quor_signed_out_recover(const std::string& list_path, long long since);

// The time before which every token counts as signed out (from "<list>.since"), 0: none.
long long quor_signed_out_since(const std::string& list_path);
