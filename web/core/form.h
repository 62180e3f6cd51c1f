// A posted HTML form: the request body (application/x-www-form-urlencoded) and its fields.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// Forms of the web front are small; larger bodies are cut to this many bytes.
inline constexpr std::size_t QUOR_FORM_MAX = 65536;

// The body from standard input, up to CONTENT_LENGTH (at most QUOR_FORM_MAX) bytes.
std::string quor_form_body();
// The decoded value of field `name` (first match), or none.
std::optional<std::string> quor_form_field(std::string_view body, std::string_view name);

}  // namespace quor::web
