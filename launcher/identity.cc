/*
 * Loads and saves the stored sign-in identity, and holds two text helpers: a loose reader that
 * picks one string field out of JSON text without parsing the whole, and a repair that turns any
 * bytes into valid UTF-8. Saving repairs both values, builds a JSON object and replaces the file
 * with it.
 */
#include "launcher/identity.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "common/atomic_file.h"
#include "common/files.h"
#include "common/json.h"
#include "common/utf8.h"
#include "launcher/locate.h"

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at text[pos]; none when they are not there.
std::optional<unsigned> hex4(std::string_view text, std::size_t pos) {
  if (pos + 4 > text.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t i = pos; i < pos + 4; ++i) {
    const int h = hex_value(text[i]);
    if (h < 0) return std::nullopt;
    v = v * 16 + static_cast<unsigned>(h);
  }
  return v;
}

// Picks one to four bytes by the size of cp: U+00E9 gives 0xC3 0xA9, since 0xE9 >> 6 is 3 and 0xE9
// & 0x3F is 0x29. Surrogates are not tested here; decode_escape replaces them first.
void append_utf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr unsigned kReplacement = 0xFFFD;

// Decodes the escape whose backslash is at text[pos - 1]; returns the position after it.
std::size_t decode_escape(std::string_view text, std::size_t pos, std::string& out) {
  const char c = text[pos];
  switch (c) {
    case 'b': out += '\b'; return pos + 1;
    case 'f': out += '\f'; return pos + 1;
    case 'n': out += '\n'; return pos + 1;
    case 'r': out += '\r'; return pos + 1;
    case 't': out += '\t'; return pos + 1;
    case 'u': break;
    // Covers the quote, the backslash and the slash, which stand for themselves; an unknown escape
    // just loses its backslash.
    default: out += c; return pos + 1;
  }
  const auto unit = hex4(text, pos + 1);
  if (!unit) {  // not a \u escape after all: keep the letter
    out += 'u';
    return pos + 1;
  }
  std::size_t next = pos + 5;
  unsigned cp = *unit;
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    const auto low =
        next + 1 < text.size() && text[next] == '\\' && text[next + 1] == 'u' ? hex4(text, next + 2) : std::nullopt;
    if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
      next += 6;
    } else {
      cp = kReplacement;
    }
  } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
    cp = kReplacement;
  }
  append_utf8(out, cp);
  return next;
}

}  // namespace

std::optional<std::string> json_string_field(std::string_view text, std::string_view name, std::size_t max_len) {
  // With the quotes in the search, looking for "id" does not stop inside "userId".
  const std::string quoted = "\"" + std::string(name) + "\"";
  const auto at = text.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  auto pos = text.find(':', at + quoted.size());
  if (pos == std::string_view::npos) return std::nullopt;
  ++pos;
  while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  if (pos >= text.size() || text[pos] != '"') return std::nullopt;
  ++pos;
  std::string out;
  // A string without its closing quote is accepted as far as it goes.
  while (pos < text.size() && text[pos] != '"' && out.size() < max_len) {
    if (text[pos] == '\\') {
      if (pos + 1 >= text.size()) break;
      pos = decode_escape(text, pos + 1, out);
    } else {
      out += text[pos++];
    }
  }
  // One escape can add up to four bytes, so the last step may overshoot the limit. The cut is by
  // bytes and may leave part of a character at the end.
  if (out.size() > max_len) out.resize(max_len);
  if (out.empty()) return std::nullopt;
  return out;
}

std::string utf8_repaired_per_byte(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    // A length of 0 means that no valid sequence begins here. Only one byte is then skipped, so a
    // good character right after a broken byte is kept.
    if (const std::size_t len = utf8_sequence(text, pos)) {
      out.append(text.substr(pos, len));
      pos += len;
    } else {
      append_utf8(out, kReplacement);
      ++pos;
    }
  }
  return out;
}

std::string identity_path() {
  const std::string dir = launcher_data_dir();
  quor_mkdir_p(dir);
  return dir + "/identity.json";
}

identity identity_load() {
  const auto stored = identity_file_read(identity_path());
  if (!stored) return {};
  return identity{.user_id = stored->user_id, .email = stored->email};
}

bool identity_save(const std::string& path, std::string_view user_id, std::string_view email, long long saved_at) {
  quor::json::Doc doc;
  auto& root = doc.set_object();
  quor::json::add(root, "userId", utf8_repaired_per_byte(user_id), doc.alloc());
  quor::json::add(root, "email", utf8_repaired_per_byte(email), doc.alloc());
  root.AddMember("savedAt", static_cast<int64_t>(saved_at), doc.alloc());
  auto text = quor::json::write(root);
  // Returning here leaves the stored file as it was.
  if (!text) return false;
  text->push_back('\n');

  return quor_replace_file(path, {*text}, FileDurability::only_copy);
}
