/*
 * Reads a JSON file into an IdentityRecord, trying several member names per field; a field without
 * a usable value stays empty and does not fail the read.
 */
#include "common/identity_file.h"

#include <initializer_list>
#include <string_view>

#include "common/files.h"
#include "common/json.h"

namespace {

std::string first_of(const quor::json::Value& root, std::initializer_list<std::string_view> names, std::size_t max) {
  for (const std::string_view name : names) {
    const auto value = quor::json::get_str(root, name);
    // A value of the wrong type, empty or too long passes the turn to the next name. The result is
    // copied because the view points into the document, which ends with the caller.
    if (value && !value->empty() && value->size() <= max) return std::string(*value);
  }
  return {};
}

}  // namespace

std::optional<IdentityRecord> identity_file_read(const std::string& path) {
  const auto text = quor_read_file(path);
  if (!text) return std::nullopt;
  const auto doc = quor::json::Doc::parse(*text);
  if (!doc || !doc->root().IsObject()) return std::nullopt;
  const auto& root = doc->root();
  return IdentityRecord{
      .user_id = first_of(root, {"userId", "UserId", "userID", "id", "sub"}, IDENTITY_USER_MAX),
      .email = first_of(root, {"email", "Email", "userEmail"}, IDENTITY_TEXT_MAX),
      .name = first_of(root, {"name", "Name", "displayName"}, IDENTITY_TEXT_MAX),
  };
}
