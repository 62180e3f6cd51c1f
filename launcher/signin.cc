/*
 * Builds the sign-in request body and picks a user id out of a token. The body is assembled
 * directly in the caller's SecretText, so the escaped password passes through no ordinary string.
 */
#include "launcher/signin.h"

#include <cstdio>
#include <cstdlib>

#include "common/text_codec.h"
#include "launcher/identity.h"

std::string signin_url() {
  const char* url = std::getenv("QUOR_LOGIN_URL");
  return url && *url ? url : SIGNIN_DEFAULT_URL;
}

void json_escape(std::string_view text, SecretText& out) {
  std::size_t written = 0;
  char hex[8];
  for (const char c : text) {
    // Tested before each character, so a field can pass the limit by one escape: 597 + 6 = 603
    // bytes. Two such fields and 15 bytes of framing make 1221, within SIGNIN_BODY_MAX.
    if (written >= SIGNIN_ESCAPED_MAX) break;
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
      written += 2;
    } else if (byte < 32) {
      std::snprintf(hex, sizeof hex, "\\u%04x", byte);
      out.append(hex);
      written += 6;
    } else {
      out.push_back(c);
      written += 1;
    }
  }
}

void signin_body(std::string_view email, std::string_view password, SecretText& body) {
  // Clears an earlier request first, as the appends below would otherwise continue after it.
  body.wipe();
  body.append("{\"u\":\"");
  json_escape(email, body);
  body.append("\",\"p\":\"");
  json_escape(password, body);
  body.append("\"}");
}

std::string user_id_from_token(std::string_view token) {
  const auto first = token.find('.');
  if (first == std::string_view::npos) return "";
  const auto second = token.find('.', first + 1);
  if (second == std::string_view::npos) return "";
  // For "aa.bb.cc" the dots are at 2 and 5, so this decodes the two characters from 3, "bb".
  const auto payload = base64_decode(token.substr(first + 1, second - first - 1), Base64::url);
  if (!payload) return "";
  const std::string_view claims = *payload;
  // A name that is absent or lacks a usable string value passes the turn to the next one.
  for (const std::string_view name : {"nameidentifier", "nameid", "sub"}) {
    const auto at = claims.find(name);
    if (at == std::string_view::npos) continue;
    const auto colon = claims.find(':', at + name.size());
    if (colon == std::string_view::npos) continue;
    // Only blanks may stand before the value's quote: a claim that is not a string (say
    // "nameid":7) must not borrow the next member's name as its value.
    const auto quote = claims.find_first_not_of(" \t\r\n", colon + 1);
    if (quote == std::string_view::npos || claims[quote] != '"') continue;
    std::string_view value = claims.substr(quote + 1);
    value = value.substr(0, value.find('"'));
    if (!value.empty()) return std::string(value.substr(0, IDENTITY_USER_MAX));
  }
  return "";
}
