/*
 * Turns text into slugs, list items and hash names and checks title ids, testing bytes against
 * ASCII ranges so that the locale plays no part.
 */
#include "common/text_ids.h"

#include <cstdio>

#include "common/utf8.h"

std::string quor_slugify(std::string_view text, std::size_t size) {
  // Without this, size - 1 below would wrap to a huge limit.
  if (size == 0) return {};
  std::string slug;
  for (const char c : text) {
    if (slug.size() >= size - 1) break;
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128 && ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))) {
      slug += static_cast<char>(u >= 'A' && u <= 'Z' ? u - 'A' + 'a' : u);
    } else if (!slug.empty() && slug.back() != '-') {
      // A run of other bytes gives one hyphen, and none at the start. The one that "!" leaves at
      // the end of "Sci-Fi!" comes off after the loop.
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = std::string("row").substr(0, size - 1);
  return slug;
}

bool quor_is_imdb_id(std::string_view text) {
  if (text.size() < 3 || text.size() > 12 || !text.starts_with("tt")) return false;
  for (const char c : text.substr(2))
    if (c < '0' || c > '9') return false;
  return true;
}

std::string quor_csv_next(std::optional<std::string_view>& cursor, std::size_t size) {
  if (!cursor) return {};
  const std::string_view text = *cursor;
  const auto comma = text.find(',');
  std::string_view item = text.substr(0, comma);
  while (!item.empty() && (item.back() == ' ' || item.back() == '\t' || item.back() == '\r')) item.remove_suffix(1);
  while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
  // The cursor moves even when size is 0, so a walk still ends. "a," leaves an empty view, not
  // none, and so gives one more, empty item.
  if (comma == std::string_view::npos)
    cursor.reset();
  else
    cursor = text.substr(comma + 1);
  if (size == 0) return {};
  return std::string(utf8_cut(item, size - 1));
}

std::uint64_t quor_hash(std::string_view text) {
  std::uint64_t h = 0x14650FB0739D0383ULL;
  for (const char c : text) {
    // XOR before the multiplication is what makes this FNV-1a; the cast keeps bytes from 0x80 up
    // from being sign-extended.
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001B3ULL;
  }
  return h;
}

std::string quor_hash_hex(std::string_view text) {
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(quor_hash(text)));
  return out;
}
