#include "common/password_token.h"

#include <sodium.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <vector>

#include "common/atomic_file.h"
#include "common/files.h"
#include "common/nonce_index.h"

namespace {

// The message the password keys, before the time and nonce. Changing it signs every
// visitor out.
constexpr std::string_view TOKEN_LABEL = "dravel-quor sign-in v2\n";
constexpr std::size_t NONCE_HEX = 16;
constexpr std::size_t MAC_HEX = 2 * crypto_auth_hmacsha256_BYTES;
constexpr long long CLOCK_SKEW = 60;

struct TokenParts {
  long long issued = 0;
  std::string_view nonce;
  std::string_view mac;
};

bool all_hex(std::string_view text) {
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return !text.empty();
}

std::optional<TokenParts> split(std::string_view token) {
  if (token.size() > QUOR_TOKEN_MAX) return std::nullopt;
  const auto dot1 = token.find('.');
  const auto dot2 = token.find('.', dot1 == std::string_view::npos ? dot1 : dot1 + 1);
  if (dot1 == std::string_view::npos || dot2 == std::string_view::npos) return std::nullopt;
  TokenParts parts;
  const std::string_view issued = token.substr(0, dot1);
  const auto [end, ec] = std::from_chars(issued.data(), issued.data() + issued.size(), parts.issued);
  if (ec != std::errc() || end != issued.data() + issued.size() || parts.issued < 0) return std::nullopt;
  parts.nonce = token.substr(dot1 + 1, dot2 - dot1 - 1);
  parts.mac = token.substr(dot2 + 1);
  if (parts.nonce.size() != NONCE_HEX || !all_hex(parts.nonce) || parts.mac.size() != MAC_HEX) return std::nullopt;
  return parts;
}

std::string mac_hex(std::string_view password, std::string_view message) {
  crypto_auth_hmacsha256_state state;
  unsigned char mac[crypto_auth_hmacsha256_BYTES];
  crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(password.data()), password.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(TOKEN_LABEL.data()), TOKEN_LABEL.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(message.data()), message.size());
  crypto_auth_hmacsha256_final(&state, mac);
  sodium_memzero(&state, sizeof state);  // the state holds key material
  char hex[MAC_HEX + 1];
  sodium_bin2hex(hex, sizeof hex, mac, sizeof mac);
  return std::string(hex, MAC_HEX);
}

// The list's entries as (nonce, expires) pairs; lines that do not read are skipped.
std::vector<std::pair<std::string, long long>> read_list(const std::string& text) {
  std::vector<std::pair<std::string, long long>> entries;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto nl = rest.find('\n');
    const std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl == std::string_view::npos ? rest.size() : nl + 1);
    const auto space = line.find(' ');
    if (space != NONCE_HEX) continue;
    long long expires = 0;
    const std::string_view tail = line.substr(space + 1);
    if (std::from_chars(tail.data(), tail.data() + tail.size(), expires).ec != std::errc()) continue;
    entries.emplace_back(std::string(line.substr(0, space)), expires);
  }
  return entries;
}

// The text list that older versions kept beside the index.
std::string legacy_path(const std::string& list_path) {
  const auto slash = list_path.rfind('/');
  return (slash == std::string::npos ? std::string() : list_path.substr(0, slash + 1)) + "signed-out.txt";
}

std::uint64_t nonce_value(std::string_view hex) {
  std::uint64_t value = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  return value;
}

}  // namespace

std::string quor_password_token_at(std::string_view password, long long issued, std::string_view nonce) {
  if (password.empty()) return {};
  if (sodium_init() < 0) return {};  // never happens with a working libsodium; no token then
  const std::string head = std::to_string(issued) + "." + std::string(nonce);
  return head + "." + mac_hex(password, head);
}

std::string quor_password_token(std::string_view password) {
  if (password.empty() || sodium_init() < 0) return {};
  unsigned char bytes[NONCE_HEX / 2];
  randombytes_buf(bytes, sizeof bytes);
  char nonce[NONCE_HEX + 1];
  sodium_bin2hex(nonce, sizeof nonce, bytes, sizeof bytes);
  return quor_password_token_at(password, static_cast<long long>(::time(nullptr)), std::string_view(nonce, NONCE_HEX));
}

bool quor_password_token_valid(std::string_view token, std::string_view password, long long now, int max_age) {
  if (password.empty()) return false;
  const auto parts = split(token);
  if (!parts) return false;
  if (parts->issued > now + CLOCK_SKEW || now - parts->issued > max_age) return false;
  const std::string want = quor_password_token_at(password, parts->issued, parts->nonce);
  return want.size() == token.size() && sodium_memcmp(want.data(), token.data(), want.size()) == 0;  // constant time
}

std::string quor_signed_out_path(const std::string& data_dir) { return data_dir + "/signed-out.idx"; }

bool quor_token_sign_out(const std::string& list_path, std::string_view token, long long now) {
  const auto parts = split(token);
  if (!parts) return false;
  if (const auto slash = list_path.rfind('/'); slash != std::string::npos && slash > 0)
    quor_mkdir_p(list_path.substr(0, slash));
  // Entries of the older text list move into the index before the list goes.
  const std::string legacy = legacy_path(list_path);
  std::vector<NonceEntry> entries{{nonce_value(parts->nonce), parts->issued + QUOR_TOKEN_MAX_AGE + CLOCK_SKEW}};
  const auto text = quor_read_file(legacy);
  if (text)
    for (const auto& [nonce, until] : read_list(*text))
      if (until >= now) entries.push_back({nonce_value(nonce), until});
  // A damaged list would refuse every addition: it is mended first (the token signing out
  // was issued before the cut-off, so it is refused from now on anyway).
  if (quor_signed_out_state(list_path) == SignedOutList::damaged) {
    const bool mended = quor_signed_out_recover(list_path, now + 1);
    std::fprintf(stderr, "error: the signed-out list %s was damaged; %s.\n", list_path.c_str(),
                 mended ? "it was set aside (.damaged) and a fresh list begun" : "it could not be replaced");
    if (!mended) return false;
  }
  if (!quor_nonce_index_add(list_path, entries, now)) return false;
  if (text) ::unlink(legacy.c_str());
  return true;
}

SignedOutList quor_signed_out_state(const std::string& list_path) {
  switch (quor_nonce_index_state(list_path)) {
    case NonceIndexState::absent: return SignedOutList::absent;
    case NonceIndexState::intact: return SignedOutList::intact;
    case NonceIndexState::unreadable: return SignedOutList::unreadable;
    case NonceIndexState::damaged: break;
  }
  return SignedOutList::damaged;
}

long long quor_signed_out_since(const std::string& list_path) {
  const auto text = quor_read_file(list_path + ".since");
  long long since = 0;
  if (!text || std::from_chars(text->data(), text->data() + text->size(), since).ec != std::errc()) return 0;
  return since;
}

bool quor_signed_out_recover(const std::string& list_path, long long since) {
  // The cut-off first: from this moment no token the lost list may have named passes.
  if (!quor_replace_file(list_path + ".since", {std::to_string(since) + "\n"}, FileDurability::only_copy)) return false;
  return quor_nonce_index_reset(list_path, list_path + ".damaged");
}

bool quor_token_signed_out(const std::string& list_path, std::string_view token) {
  const auto parts = split(token);
  if (!parts) return false;
  NonceLookup found = quor_nonce_index_find(list_path, nonce_value(parts->nonce));
  if (found == NonceLookup::unreadable && quor_signed_out_state(list_path) == SignedOutList::damaged) {
    // Every token issued up to this second could have been on the lost list.
    const long long now = static_cast<long long>(::time(nullptr));
    const bool mended = quor_signed_out_recover(list_path, now + 1);
    std::fprintf(stderr,
                 "error: the signed-out list %s was damaged; %s. Every visitor signed in before now must sign in "
                 "again.\n",
                 list_path.c_str(),
                 mended ? "it was set aside (.damaged) and a fresh list begun" : "it could not be replaced");
    return true;  // issued before the recovery
  }
  // A list that cannot be read could hold the token: it does not pass.
  if (found != NonceLookup::absent) return true;
  // Tokens from before a recovery could have been on the lost list.
  if (const long long since = quor_signed_out_since(list_path); since > 0 && parts->issued < since) return true;
  const auto text = quor_read_file(legacy_path(list_path));
  if (!text) return false;
  for (const auto& [nonce, until] : read_list(*text))
    if (nonce == parts->nonce) return true;
  return false;
}
