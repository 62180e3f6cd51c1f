/*
 * Prepares a run against the demo program: builds its command line, asks it for its user id and
 * points the route settings at its loopback address. The command and the environment must be given
 * the same port, since each builds on it separately. The settings go into the launcher's own
 * environment, so they have to be in place before the daemons that inherit them start.
 */
#include "launcher/demo_mode.h"

#include <chrono>
#include <cstdlib>
#include <string_view>

#include "launcher/platform.h"

namespace {

constexpr std::chrono::milliseconds kUserIdLimit{5000};

// Adds 127.0.0.1 to a proxy exception list unless it is already covered.
std::string with_loopback(std::string list) {
  std::string_view rest = list;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "*" || item == "127.0.0.1") return list;
    // After the last item comma is npos, and comma + 1 would wrap to 0 and start the list again
    // without end; the empty view stops the loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return list.empty() ? "127.0.0.1" : list + ",127.0.0.1";
}

}  // namespace

std::string demo_url(int port) { return "http://127.0.0.1:" + std::to_string(port); }

std::vector<std::string> demo_command(const std::string& program, int port, const std::string& data_dir,
                                      const std::optional<std::string>& chaos,
                                      const std::optional<std::string>& scale) {
  std::vector<std::string> command = {
      program,  "--host", "127.0.0.1", "--port", std::to_string(port), "--state", data_dir + "/" + DEMO_STORE_FILE,
      "--quiet"};
  if (chaos) command.insert(command.end(), {"--chaos", *chaos});
  if (scale) command.insert(command.end(), {"--scale", *scale});
  return command;
}

std::optional<std::string> demo_user_id(const std::string& program) {
  auto out = program_output({program, "--print-user-id"}, kUserIdLimit);
  if (!out) return std::nullopt;
  while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
  // Line ends at the end are gone by now, so a blank still found means several words or lines,
  // which cannot be an id.
  if (out->empty() || out->find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
  return out;
}

void export_demo_environment(int port, const std::optional<std::string>& user_id) {
  const std::string url = demo_url(port);
  for (const char* name : {"QUOR_DPIMDB_URL", "QUOR_GETLINK_BASE", "QUOR_STREAMING_URL", "QUOR_SEARCH_SERVICE_URL"})
    ::setenv(name, url.c_str(), 1);
  ::setenv("QUOR_LOGIN_URL", (url + "/api/User/LogIn").c_str(), 1);
  ::setenv("QUOR_MARKER_HOST", DEMO_MARKER_HOST, 1);  // the host of the demo's marker entries
  // The last argument, 0, keeps a value that is already set, while the 1 in the calls above
  // replaces it.
  if (user_id) ::setenv("QUOR_USER_ID", user_id->c_str(), 0);

  // A proxy from the environment cannot reach the launcher's loopback.
  bool any = false;
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    if (const char* list = std::getenv(name)) {
      any = true;
      ::setenv(name, with_loopback(list).c_str(), 1);
    }
  }
  if (!any) ::setenv("no_proxy", "127.0.0.1", 1);
}
