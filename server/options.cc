/*
 * Turns the program's arguments into a CommandLine that says run, show help, or fail with an error
 * text. parse_command_line walks the arguments once and passes every -e pair to apply_setting,
 * which checks the value and stores it in ServerOptions; a pair that passes is then recorded for
 * the routes' environment. The first bad argument ends the parse. The port and the route directory
 * are checked only after the loop, so they may come in any order.
 */
#include "server/options.h"

#include <sys/stat.h>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "common/ip_address.h"

const char* const kUsage =
    "Usage: dravel-server -p PORT -e SERVER_SCRIPT_DIR=DIR [-e KEY=VALUE]...\n"
    "\n"
    "Serves a directory of route executables: each request runs one route with the\n"
    "request in its environment and sends back what it writes on standard output.\n"
    "Every -e pair is passed to the routes; these keys also configure the server:\n"
    "  SERVER_SCRIPT_DIR       route directory (required)\n"
    "  SERVER_ROUTE_PREFIX     path prefix of the routes (default /)\n"
    "  SERVER_SCRIPT_TIMEOUT   seconds a route may run before it is killed (default 30)\n"
    "  SERVER_QUERY_STRING     raw: pass the query undecoded and set DVQ_QS_IS_RAW=1\n"
    "  SERVER_IP_WHITELIST     comma list of peer addresses allowed (default all)\n"
    "  SERVER_TRUSTED_PROXIES  addresses and CIDR ranges of proxies whose X-Forwarded-For,\n"
    "                          Forwarded, X-Forwarded-Host and -Proto count (default none)\n"
    "  SERVER_LISTEN           the address to listen on: 127.0.0.1, 0.0.0.0, :: (IPv6 and\n"
    "                          IPv4), ... (default 0.0.0.0, 127.0.0.1 for a loopback whitelist)\n"
    "  SERVER_MAX_ROUTES       route processes running at once (default 32)\n"
    "  SERVER_MAX_CONNECTIONS  connections served at once (default 64)\n"
    "  SERVER_MAX_PEER_CONNECTIONS  connections open from one address (default 64)\n"
    "  SERVER_MAX_PEER_REQUESTS     requests of one address served at once (default 16)\n"
    "  SERVER_COMPRESSION      on, off, gzip or br: compression of text answers (default on)\n"
    "  SERVER_COMPRESSION_LEVEL     gzip level and brotli quality, 1 to 9 (default gzip 1, br 3)\n"
    "  SERVER_ACCESS_LOG       text or json: the access log's lines (default text)\n"
    "  SERVER_ACCESS_LOG_HEALTH     off: leave answered health checks and metrics scrapes out\n"
    "Without SERVER_LISTEN, a whitelist of loopback addresses only listens on 127.0.0.1.\n"
    "-p 0 picks a free port; the start-up line names it.\n";

namespace {

// The whole text must be the number: from_chars stops at the first byte it cannot use, so "30s"
// fails because ptr is not at the end. Leading spaces and "+" are refused too, and a value too
// large for int comes back as an error code.
std::optional<int> parse_int(std::string_view text, int min, int max) {
  int value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < min || value > max) {
    return std::nullopt;
  }
  return value;
}

// The limits that are plain whole numbers in a range.
struct CountSetting {
  std::string_view key;
  int max;  // from 1
  // A pointer to member lets one loop store into whichever field the row names.
  int ServerOptions::*member;
};
// A new row is enough to have a key checked and stored. Its default stays in ServerOptions, and
// its line in kUsage is kept by hand.
constexpr CountSetting kCountSettings[] = {
    {"SERVER_MAX_ROUTES", 1024, &ServerOptions::max_routes},
    {"SERVER_MAX_CONNECTIONS", 4096, &ServerOptions::max_connections},
    {"SERVER_MAX_PEER_CONNECTIONS", 4096, &ServerOptions::max_peer_connections},
    {"SERVER_MAX_PEER_REQUESTS", 1024, &ServerOptions::max_peer_requests},
};

// Applies one SERVER_ setting; returns an error text, empty when the value is good.
std::string apply_setting(ServerOptions& o, const std::string& key, const std::string& value) {
  for (const CountSetting& c : kCountSettings) {
    if (key != c.key) continue;
    const auto n = parse_int(value, 1, c.max);
    if (!n) return std::string(c.key) + " must be a number from 1 to " + std::to_string(c.max);
    o.*c.member = *n;
    return {};
  }
  if (key == "SERVER_SCRIPT_DIR") {
    o.script_dir = value;
  } else if (key == "SERVER_ROUTE_PREFIX") {
    // The empty test comes first because front() needs at least one character.
    if (value.empty() || value.front() != '/') return "SERVER_ROUTE_PREFIX must start with /";
    o.route_prefix = value;
    // "/api" becomes "/api/", while "/" stays as it is.
    if (o.route_prefix.back() != '/') o.route_prefix += '/';
  } else if (key == "SERVER_SCRIPT_TIMEOUT") {
    const auto n = parse_int(value, 1, 24 * 3600);
    if (!n) return "SERVER_SCRIPT_TIMEOUT must be a whole number of seconds from 1 to 86400";
    o.script_timeout = *n;
  } else if (key == "SERVER_QUERY_STRING") {
    // "decoded" spells out the default, so a later pair can undo an earlier raw.
    if (value != "raw" && value != "decoded") return "SERVER_QUERY_STRING must be raw or decoded";
    o.raw_query = value == "raw";
  } else if (key == "SERVER_IP_WHITELIST") {
    auto list = Whitelist::parse(value);
    if (!list) return "SERVER_IP_WHITELIST must be a comma list of IP addresses";
    // A value can parse and still yield no entry, which gets its own message.
    if (list->empty()) return "SERVER_IP_WHITELIST names no address";
    o.whitelist = std::move(*list);
  } else if (key == "SERVER_TRUSTED_PROXIES") {
    auto proxies = TrustedProxies::parse(value);
    if (!proxies) return "SERVER_TRUSTED_PROXIES must be a list of IP addresses and CIDR ranges";
    o.trusted_proxies = std::move(*proxies);
  } else if (key == "SERVER_LISTEN") {
    if (!canonical_ip_address(value)) return "SERVER_LISTEN must be an IP address such as 127.0.0.1, 0.0.0.0 or ::";
    // Keeps the canonical form, not the text as typed. The check above makes the dereference
    // valid.
    o.listen = *canonical_ip_address(value);
  } else if (key == "SERVER_COMPRESSION") {
    return apply_compression_mode(o.compression, value);
  } else if (key == "SERVER_COMPRESSION_LEVEL") {
    return apply_compression_level(o.compression, value);
  } else if (key == "SERVER_ACCESS_LOG") {
    if (value != "text" && value != "json") return "SERVER_ACCESS_LOG must be text or json";
    o.access_log_json = value == "json";
  } else if (key == "SERVER_ACCESS_LOG_HEALTH") {
    if (value != "on" && value != "off") return "SERVER_ACCESS_LOG_HEALTH must be on or off";
    o.access_log_health = value == "on";
  }
  // A key that matches nothing also ends here and is no error: it is plain data for the routes.
  return {};
}

}  // namespace

CommandLine parse_command_line(std::span<char* const> args) {
  CommandLine cl;
  // Returns a copy of cl, so a failed result still carries the options read before the error.
  auto fail = [&cl](std::string error) {
    cl.action = CommandLine::Action::Fail;
    cl.error = std::move(error);
    return cl;
  };
  auto& o = cl.options;
  // Starts at 1 because args[0] is the program name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      // Help skips the checks for required settings, but a bad argument before it has already
      // ended the parse with Fail.
      cl.action = CommandLine::Action::Help;
      return cl;
    }
    if (arg != "-p" && arg != "-e") return fail("unknown argument '" + std::string(arg) + "'");
    if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
    // Takes the next argument whatever it looks like, so "-p -h" is an invalid port and not a call
    // for help.
    const std::string_view value = args[++i];
    if (arg == "-p") {
      // 0 is a valid request here, which is why the unset port is -1 and the check after the loop
      // tests for a negative number.
      const auto port = parse_int(value, 0, 65535);
      if (!port) return fail("invalid port '" + std::string(value) + "'");
      o.port = *port;
      continue;
    }
    // Only the first "=" splits: "A=b=c" gives key "A" and value "b=c". "A=" is an empty value,
    // but "=x" has no key and is refused.
    const auto eq = value.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      return fail("-e needs KEY=VALUE, got '" + std::string(value) + "'");
    }
    std::string key(value.substr(0, eq));
    std::string val(value.substr(eq + 1));
    if (auto error = apply_setting(o, key, val); !error.empty()) return fail(error);
    // Erasing before appending puts a repeated key at its latest place: A=1, B=2, A=3 leaves B=2,
    // A=3. It has to run before the next line moves key away.
    std::erase_if(o.env, [&key](const auto& pair) { return pair.first == key; });
    o.env.emplace_back(std::move(key), std::move(val));
  }
  if (o.port < 0) return fail("-p PORT is required");
  // This also catches a SERVER_SCRIPT_DIR given with an empty value.
  if (o.script_dir.empty()) return fail("-e SERVER_SCRIPT_DIR=DIR is required");
  char real[PATH_MAX];
  struct stat st {};
  // The order matters, since stat reads the buffer that realpath fills. A missing path, a dangling
  // link and a plain file all end in the same error.
  if (!realpath(o.script_dir.c_str(), real) || stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
    return fail("route directory '" + o.script_dir + "' is not a directory");
  }
  // Once absolute, the path no longer depends on the working directory. The pair in env keeps the
  // text as typed.
  o.script_dir = real;
  cl.action = CommandLine::Action::Run;
  return cl;
}
