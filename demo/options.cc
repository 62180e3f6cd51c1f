/*
 * Holds the usage text and turns the program's arguments into a DemoCommandLine. The options start
 * from the defaults in the struct, take the user and password of the environment, and are then
 * overwritten by the arguments from left to right, so a repeated option's last value stands. The
 * first bad argument or the first help option ends the parse; the run or print action is chosen
 * after the last argument has passed.
 */
#include "demo/options.h"

#include <charconv>
#include <string_view>

#include "demo/catalogue.h"

namespace demo {

const char* const kDemoUsage =
    "Usage: dravel-demo [options]\n"
    "\n"
    "A demo catalogue that answers every call dravel-quor makes to the DRAVE+ services.\n"
    "\n"
    "  --port N          port to listen on (default 8155; 0 picks a free one)\n"
    "  --host HOST       address to listen on (default 127.0.0.1)\n"
    "  --seed N          catalogue seed (default 1); one seed, one catalogue\n"
    "  --state FILE      keep the key-value store in FILE across restarts\n"
    "  --user EMAIL      demo account e-mail (default $DRAVEL_DEMO_USER, else demo@dravel.test)\n"
    "  --password PW     demo account password (default $DRAVEL_DEMO_PASSWORD, else demo)\n"
    "  --public-url URL  address put into picture and stream links\n"
    "                    (default http://HOST:PORT)\n"
    "  --marker-host H   host of marker file entries (default "
    "marker-cdn.drive-entries.dravel-demo.invalid)\n"
    "  --empty-store     start without the sample progress and watchlist\n"
    "  --quiet           no access log on standard output\n"
    "  --chaos N         records as a real catalogue sends them (odd values, long texts,\n"
    "                    slow and failing calls), chosen by seed N\n"
    "  --scale N         N times the titles, people, lists and list lengths (1 to 100)\n"
    "  --print-user-id   print the demo account's user id and exit\n"
    "  -h, --help        this text\n";

namespace {

template <typename T>
bool read_number(std::string_view text, T& out) {
  // from_chars skips no spaces and takes no leading "+". The end check refuses a tail, as in
  // "12x", though out then already holds 12, so callers must not use out after a false return.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Checks characters and length, not the form of a name. The colon lets IPv6 addresses such as
// "::1" through; 253 is the longest DNS name in text form.
bool valid_host_name(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  for (const char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
          c == ':'))
      return false;
  return true;
}

}  // namespace

DemoCommandLine parse_demo_command_line(std::span<char* const> args, const char* env_user, const char* env_password) {
  DemoCommandLine cl;
  DemoOptions& o = cl.options;
  if (env_user && *env_user) o.user = env_user;
  if (env_password && *env_password) o.password = env_password;
  // Returns a copy of cl, so options read before the error stay in the result beside the message.
  auto fail = [&cl](std::string message) {
    cl.action = DemoCommandLine::Action::Fail;
    cl.error = std::move(message);
    return cl;
  };
  // Kept in a flag rather than acted on at once, because a later --user or --password changes the
  // id to print and a later bad argument must still fail.
  bool print_user_id = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "-h" || arg == "--help") {
      cl.action = DemoCommandLine::Action::Help;
      return cl;
    }
    if (arg == "--print-user-id") {
      print_user_id = true;
      continue;
    }
    if (arg == "--empty-store") {
      o.empty_store = true;
      continue;
    }
    if (arg == "--quiet") {
      o.quiet = true;
      continue;
    }
    const bool takes_value = arg == "--port" || arg == "--host" || arg == "--seed" || arg == "--state" ||
                             arg == "--user" || arg == "--password" || arg == "--public-url" ||
                             arg == "--marker-host" || arg == "--chaos" || arg == "--scale";
    if (!takes_value) return fail("unknown option '" + std::string(arg) + "'");
    if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
    // Takes the next argument whatever it looks like: "--password --quiet" sets the password to
    // "--quiet" and leaves quiet off.
    const std::string_view value = args[++i];
    if (arg == "--port") {
      if (!read_number(value, o.port) || o.port < 0 || o.port > 65535)
        return fail("--port must be a number from 0 to 65535, not '" + std::string(value) + "'");
    } else if (arg == "--host") {
      if (!valid_host_name(value))
        return fail("--host must be an address or host name, not '" + std::string(value) + "'");
      o.host = value;
    } else if (arg == "--seed") {
      if (!read_number(value, o.seed)) return fail("--seed must be a whole number, not '" + std::string(value) + "'");
    } else if (arg == "--chaos") {
      // Read into a local first, since o.chaos is optional and its being set is what turns chaos
      // on; seed 0 counts as set.
      std::uint64_t chaos = 0;
      if (!read_number(value, chaos)) return fail("--chaos must be a whole number, not '" + std::string(value) + "'");
      o.chaos = chaos;
    } else if (arg == "--scale") {
      if (!read_number(value, o.scale) || o.scale < 1 || o.scale > kMaxScale)
        return fail("--scale must be a number from 1 to " + std::to_string(kMaxScale) + ", not '" + std::string(value) +
                    "'");
    } else if (arg == "--state") {
      if (value.empty()) return fail("--state needs a file name");
      o.state_file = value;
    } else if (arg == "--user") {
      if (value.empty() || value.find('@') == std::string_view::npos)
        return fail("--user must be an e-mail address, not '" + std::string(value) + "'");
      o.user = value;
    } else if (arg == "--password") {
      if (value.empty()) return fail("--password must not be empty");
      o.password = value;
    } else if (arg == "--public-url") {
      std::string url(value);
      while (url.ends_with('/')) url.pop_back();
      const std::string_view rest = url.starts_with("http://")    ? std::string_view(url).substr(7)
                                    : url.starts_with("https://") ? std::string_view(url).substr(8)
                                                                  : std::string_view();
      if (rest.empty() || rest.find_first_of(" \t\"<>") != std::string_view::npos)
        return fail("--public-url must be an http:// or https:// address, not '" + std::string(value) + "'");
      o.public_url = url;
    } else {
      // The last branch stands for --marker-host alone; a new name in takes_value needs a branch
      // of its own above, or its value would land here.
      if (!valid_host_name(value)) return fail("--marker-host must be a host name, not '" + std::string(value) + "'");
      o.marker_host = value;
    }
  }
  cl.action = print_user_id ? DemoCommandLine::Action::PrintUserId : DemoCommandLine::Action::Run;
  return cl;
}

}  // namespace demo
