// The password token: what the "quor_pw" cookie carries instead of the password.
// One function, shared by the API gate and the web gate, so a cookie the web sets passes
// both. It is a keyed one-way digest (HMAC-SHA-256 keyed with the password over a fixed
// label, lower-case hex), so the cookie never reveals the password.
#pragma once

#include <string>
#include <string_view>

// 64 lower-case hex digits; "" when `password` is empty (no password configured).
std::string quor_password_token(std::string_view password);
