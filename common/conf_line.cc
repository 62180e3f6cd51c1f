/*
 * Splits a configuration line into key and value without copying, so the result is valid only as
 * long as the caller's text.
 */
#include "common/conf_line.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view drop_leading_blanks(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

}  // namespace

bool conf_line_is_comment(std::string_view line) {
  line = drop_leading_blanks(line);
  return line.empty() || line.front() == '#';
}

std::optional<ConfLine> conf_line_parse(std::string_view line) {
  if (conf_line_is_comment(line)) return std::nullopt;
  line = drop_leading_blanks(line);
  // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
  const auto eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = line.substr(0, eq);
  while (!key.empty() && is_blank(key.back())) key.remove_suffix(1);
  std::string_view value = drop_leading_blanks(line.substr(eq + 1));
  while (!value.empty() && (is_blank(value.back()) || value.back() == '"')) value.remove_suffix(1);
  // A lone quote was already removed by the loop above, hence the check for an empty value.
  if (!value.empty() && value.front() == '"') value.remove_prefix(1);
  return ConfLine{key, value};
}
