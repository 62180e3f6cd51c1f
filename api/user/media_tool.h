// Running ffprobe and ffmpeg on a file's link: the program found on PATH (or named by a
// setting), the input options that keep it to the one file at the link (http and https
// only, no redirect, only file containers: nothing that opens further addresses), an
// environment holding only the proxy settings, and its output read under a time limit and
// a size bound. No shell is involved; the link is one argument.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor::api {

// `setting` (an executable path) when set, else the first executable `name` on PATH.
std::optional<std::string> media_tool_program(std::string_view name, std::string_view setting);

// The input options and the input: "-protocol_whitelist … -i <link>", with `seconds` as the
// read time-out.
std::vector<std::string> media_tool_input(std::string_view link, int seconds);

// Runs `argv` (argv[0] the program path) with stdin and stderr on /dev/null: its standard
// output, or none when it cannot start, runs past `seconds`, writes more than `max_bytes`
// or exits other than 0. The child is killed when the time is up.
std::optional<std::string> media_tool_output(std::vector<std::string> argv, int seconds, std::size_t max_bytes);

}  // namespace quor::api
