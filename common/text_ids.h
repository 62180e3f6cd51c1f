// Text helpers every program shares: title-id checks, comma-list walks, shelf slugs and the
// hash that names cache files. Where a result has a size limit (`size`, counting a
// terminating NUL as the callers' buffers do), the text is cut to `size` - 1 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Lower-case slug of `text` ("Top 10: Sci-Fi!" -> "top-10-sci-fi"), never empty ("row").
std::string quor_slugify(std::string_view text, std::size_t size);
// "tt" followed by 1 to 10 ASCII digits and nothing else.
bool quor_is_imdb_id(std::string_view text);
// Takes the next trimmed item of a comma-separated text (cut to `size` - 1 bytes, never
// inside a character) and advances `cursor`, which becomes none after the last item.
// Callers skip empty items.
std::string quor_csv_next(std::optional<std::string_view>& cursor, std::size_t size);
// FNV-1a over the bytes, from this system's own start value (cache names depend on it).
std::uint64_t quor_hash(std::string_view text);
// quor_hash as 16 lower-case hex digits.
std::string quor_hash_hex(std::string_view text);
