// One line of a quor.conf, read the way the web routes read it: blanks around the key and
// the value are dropped, and so are double quotes around the value; a line that is blank
// or begins with "#" is a comment. The launcher reads its files with the same rule, so a
// value reaches the routes as the owner wrote it, without its quotes.
#pragma once

#include <optional>
#include <string_view>

struct ConfLine {
  std::string_view key;    // may be empty ("=value")
  std::string_view value;  // without blanks and quotes around it
};

// True for a comment or a blank line.
bool conf_line_is_comment(std::string_view line);
// The key and value of a KEY=VALUE line; none for a comment or a line without "=".
std::optional<ConfLine> conf_line_parse(std::string_view line);
