// Text codecs every program shares: hex digits, percent-encoding of URL components,
// percent-decoding of query and form text, and base64.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of one hex digit (either case); -1 for any other byte.
int hex_value(char c);

// Percent-encodes every byte except ASCII letters, digits, "-", ".", "_", "~" and the bytes
// listed in `keep` ("%XX", upper-case hex), so the text is safe as one query value.
std::string percent_encode(std::string_view text, std::string_view keep = {});

// Decodes query or form text: "+" is a space and "%XX" its byte; "%00" and malformed
// escapes stay as they are, so a NUL never enters a value.
std::string percent_decode(std::string_view piece);

// The two base64 alphabets of RFC 4648: standard ("+", "/") and URL-safe ("-", "_").
enum class Base64 { standard, url };

// Standard base64 with "=" padding.
std::string base64_encode(std::string_view bytes);
// The URL-safe alphabet without padding, as in a sign-in token.
std::string base64url_encode(std::string_view bytes);
// Decodes text of one alphabet, stopping at the first "="; none when a byte outside the
// alphabet occurs before it.
std::optional<std::string> base64_decode(std::string_view text, Base64 alphabet = Base64::standard);
