/*
 * Makes time stamps and genre lines for the API modules. A genre line is built item by item by
 * join_item, which reports when the limit is reached so that the caller stops there.
 */
#include "api/core/text.h"

#include <ctime>

#include "common/utc_time.h"
#include "common/utf8.h"

namespace quor::api {

std::string quor_iso_now() { return iso_utc(std::time(nullptr)); }

namespace {

// Appends `item` to a ", "-joined line limited to `size` - 1 bytes; false once an item
// had to be cut, which ends the line.
bool join_item(std::string& line, std::string_view item, std::size_t size) {
  // `size` must be at least 1 or this wraps; quor_genres_text returns early for 0.
  const std::size_t room = size - 1;
  if (!line.empty()) {
    if (line.size() + 2 > room) {
      // At most one byte is free here, so the line gains a lone "," or nothing.
      line.append(", ", room - line.size());
      return false;
    }
    line += ", ";
  }
  if (line.size() + item.size() > room) {
    line.append(utf8_cut(item, room - line.size()));
    return false;
  }
  line += item;
  return true;
}

}  // namespace

std::string quor_genres_text(const quor::json::Value* genres, std::optional<std::string_view> list, std::size_t size) {
  if (size == 0) return {};
  std::string line;
  if (genres && genres->IsArray()) {
    for (const auto& g : genres->GetArray()) {
      if (!g.IsString() || g.GetStringLength() == 0) continue;
      if (!join_item(line, quor::json::as_view(g), size)) return line;
    }
  }
  // The list is used only when the array gave no text at all; the two are never mixed.
  if (!line.empty()) return line;
  std::optional<std::string_view> cursor = list;
  while (cursor) {
    const std::string item = quor_csv_next(cursor, 128);
    // Skips a gap as in "Crime, ,Thriller"; the loop ends once the cursor is none.
    if (item.empty()) continue;
    if (!join_item(line, item, size)) break;
  }
  return line;
}

int quor_process_uptime() { return -1; }

}  // namespace quor::api
