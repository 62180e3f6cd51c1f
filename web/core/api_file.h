// Parts of a playing file that the API serves (its subtitles, its seek previews) passed on
// to the browser as they came, with the query parameters that name the file.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quor::web {

// `path` with each of `names` the request's query gives appended ("&name=value", encoded).
std::string quor_query_passed(std::string path, std::initializer_list<const char*> names);

// Answers the API's reply to `path` as `type`, which the browser may keep for an hour; the
// API's error answer (or 502 when it did not answer) otherwise.
[[noreturn]] void quor_out_api_file(std::string_view path, std::string_view type);

}  // namespace quor::web
