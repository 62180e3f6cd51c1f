// The DRAVE+ sign-in exchange, without the network: where it goes, the request body, and
// how a user id is taken from the reply's token when the reply does not name one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "launcher/secret.h"

// Used when QUOR_LOGIN_URL is not set; a placeholder until the service's address is known.
inline constexpr const char* SIGNIN_DEFAULT_URL = "https://account.dravel.invalid/api/User/LogIn";
inline constexpr const char* SIGNIN_USER_AGENT = "dravel-quor/1.0";
inline constexpr std::size_t SIGNIN_INPUT_MAX = 255;    // e-mail and password
inline constexpr std::size_t SIGNIN_ESCAPED_MAX = 598;  // escaping stops past this
inline constexpr std::size_t SIGNIN_BODY_MAX = 1400;
inline constexpr std::size_t SIGNIN_MESSAGE_MAX = 255;
inline constexpr std::size_t SIGNIN_TOKEN_MAX = 4095;

// QUOR_LOGIN_URL (the full address of the sign-in endpoint) when set, else the default.
std::string signin_url();

// Appends `text` as the inside of a JSON string: '"' and '\' get a backslash, bytes below
// 32 become \u00XX, other bytes are copied. Stops before the next character once
// SIGNIN_ESCAPED_MAX bytes were written.
void json_escape(std::string_view text, SecretText& out);

// {"u":"<email>","p":"<password>"} into `body` (capacity SIGNIN_BODY_MAX).
void signin_body(std::string_view email, std::string_view password, SecretText& body);

// The user id in a token's claims: the payload between the first two dots, decoded, then
// the first of "nameidentifier", "nameid" and "sub" (found anywhere, so a full claim URI
// ending in "nameidentifier" counts) whose colon is followed by a non-empty string value,
// cut to 127 bytes. Empty when there is none.
std::string user_id_from_token(std::string_view token);
