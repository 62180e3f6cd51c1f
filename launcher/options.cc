/*
 * Turns the launcher's arguments into RunOptions, writes the usage text, and blanks passwords in
 * the argument list. parse_run_args() goes through the arguments once and checks the ports after
 * the last one. Flags that stand for a setting leave its name in `given`, which gave() searches,
 * so a value from the command line can be told from a default. Parsing has to come before
 * wipe_password_arguments(), which overwrites the memory the password is copied from.
 */
#include "launcher/options.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/sbuf.h"
#include "common/version.h"

// Stops at the first character that is not a digit, so " 42x" gives 42. Text without digits gives
// 0, which port_valid() refuses.
long long parse_port(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  // The index moves past either sign, but only a minus sets the flag.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The value is at most 65536 when a digit is added, so the result is at most 655369 and cannot
    // overflow however long the text is.
    value = value * 10 + (text[i] - '0');
    if (value > 65536) value = 65536;  // out of range either way; stop it growing
  }
  return negative ? -value : value;
}

bool port_valid(long long port) { return port >= 1 && port <= 65535; }

bool RunOptions::gave(std::string_view key) const {
  for (const auto& k : given) {
    if (k == key) return true;
  }
  return false;
}

namespace {

// The flags that name a file or folder and stand for a setting of the same meaning.
struct PathFlag {
  std::string_view flag;
  // A pointer to a member, so that one branch of the parser can fill whichever field the matching
  // row names.
  std::optional<std::string> RunOptions::*member;
  const char* setting;
};
// A new row is all the parser needs for another path flag; the usage text lists the flags
// separately.
constexpr PathFlag kPathFlags[] = {
    {"--password-file", &RunOptions::password_file, "QUOR_PASSWORD_FILE"},
    {"--api-dir", &RunOptions::api_dir, "QUOR_API_DIR"},
    {"--web-dir", &RunOptions::web_dir, "QUOR_WEB_DIR"},
    {"--server-bin", &RunOptions::server_bin, "QUOR_SERVER_BIN"},
    {"--data-dir", &RunOptions::data_dir, "QUOR_DATA_DIR"},
    {"--cache-dir", &RunOptions::cache_dir, "QUOR_CACHE_DIR"},
};

const PathFlag* path_flag(std::string_view arg) {
  // The whole argument has to match, so "--data-dir=/d" is not found and ends as a bad argument.
  for (const PathFlag& f : kPathFlags) {
    if (arg == f.flag) return &f;
  }
  return nullptr;
}

}  // namespace

ParseResult parse_run_args(const std::vector<std::string_view>& args) {
  ParseResult r;
  RunOptions& o = r.options;
  // Kept as long long outside the options, so a number out of range is still intact when it is
  // checked after the loop.
  long long api_port = DEFAULT_API_PORT, web_port = DEFAULT_WEB_PORT, demo_port = DEFAULT_DEMO_PORT;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A flag that needs a value but stands last fails its own branch and reaches the final else,
    // which reports it by name.
    const bool has_value = i + 1 < args.size();
    // Each call moves i on to the value, so a branch may call it only once; the loop's own step
    // then passes the value.
    auto value = [&] { return std::string(args[++i]); };
    // Accepted in any position, except right after a flag that takes a value: in "-P status" the
    // word is the password.
    if (a == "status") {
      o.status = true;
    } else if (a == "-h" || a == "--help") {
      r.outcome = ParseOutcome::help;
      return r;
    } else if (a == "-v" || a == "--version") {
      r.outcome = ParseOutcome::version;
      return r;
    } else if (a == "--api-only") {
      o.api_only = true;
    } else if (a == "--web-only") {
      o.web_only = true;
    } else if (a == "--demo") {
      o.demo = true;
      o.given.push_back("QUOR_DEMO");
    } else if (has_value && (a == "-P" || a == "--password")) {
      // No setting name is recorded for the password; an empty string stands for none given.
      o.password = value();
    } else if (has_value && a == "--api-port") {
      api_port = parse_port(args[++i]);
      // A repeated flag adds the name again, which does not matter to gave().
      o.given.push_back("QUOR_API_PORT");
    } else if (has_value && (a == "-p" || a == "--port")) {
      web_port = parse_port(args[++i]);
      o.given.push_back("QUOR_WEB_PORT");
    } else if (has_value && a == "--demo-port") {
      demo_port = parse_port(args[++i]);
      o.given.push_back("QUOR_DEMO_PORT");
    } else if (has_value && a == "--chaos" && !args[i + 1].empty() &&
               args[i + 1].find_first_not_of("0123456789") == std::string_view::npos) {
      // The digits were tested on args[i + 1] before i moved, so for "--chaos x1" the error names
      // --chaos and not x1. The seed stays text.
      o.chaos = value();
    } else if (has_value && a == "--scale" && !args[i + 1].empty() &&
               args[i + 1].find_first_not_of("0123456789") == std::string_view::npos) {
      o.scale = value();
    } else if (const PathFlag* flag = path_flag(a); has_value && flag) {
      // The arrow binds tighter than .*, so this assigns to the field of o that flag->member
      // points to.
      o.*flag->member = value();
      o.given.push_back(flag->setting);
    } else {
      r.outcome = ParseOutcome::bad_argument;
      r.bad_argument = std::string(a);
      return r;
    }
  }
  // Only the last value of a repeated flag counts, so "-p 0 -p 80" passes. The three ports are
  // checked even when status or --api-only leaves one of them unused.
  if (!port_valid(api_port) || !port_valid(web_port) || !port_valid(demo_port)) {
    r.outcome = ParseOutcome::bad_port;
    return r;
  }
  // The casts lose nothing, as the values are now known to lie between 1 and 65535.
  o.api_port = static_cast<int>(api_port);
  o.web_port = static_cast<int>(web_port);
  o.demo_port = static_cast<int>(demo_port);
  return r;
}

void wipe_password_arguments(int argc, char** argv) {
  // Ends one short of argc, because a flag in last place has no value to wipe. In "-P -P" the
  // second word is the password, as it is for the parser; once zeroed it reads as empty and is not
  // taken for another flag.
  for (int i = 1; i + 1 < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-P" || a == "--password") explicit_bzero(argv[i + 1], std::strlen(argv[i + 1]));
  }
}

std::string usage_text(std::string_view program) {
  // A string_view need not end in a null byte, which %s requires, so the name is copied first. The
  // copy has to outlive the sb_printf call.
  const std::string p(program);
  const char* n = p.c_str();
  sbuf text;
  // The arguments follow the order of the placeholders: the version, the program name eight times,
  // then the API, web and demo ports. A new usage line with %s needs one more n before the ports.
  sb_printf(text,
            "dravel-quor v%s - self-hosted DRAVE+ (API + web)\n\n"
            "Usage:\n"
            "  %s -P <password> [options]   run API and web (Ctrl+C stops both)\n"
            "  %s status                    are both daemons responding?\n"
            "  %s login                     sign in to DRAVE+ (stores the userId)\n"
            "  %s whoami                    show the stored identity\n"
            "  %s logout                    forget the stored identity\n"
            "  %s config                    show each setting and where it comes from\n"
            "  %s check                     can it run? (settings, ports, directories, upstream)\n"
            "  %s check --service           the same, as the system service sees it\n\n"
            "Options:\n"
            "  -P, --password <pw>   web login password (or QUOR_PASSWORD)\n"
            "  --password-file <f>   read it from a file only its owner may read\n"
            "  --api-port <n>        API port (default %d, loopback only)\n"
            "  -p, --port <n>        web port (default %d, all interfaces)\n"
            "  --api-dir <dir>       dravel-quor-api checkout (routes live here)\n"
            "  --web-dir <dir>       dravel-quor-web checkout (routes live here)\n"
            "  --server-bin <path>   dravel-server executable\n"
            "  --data-dir <dir>      identity.json lives here (QUOR_DATA_DIR)\n"
            "  --cache-dir <dir>     API cache (QUOR_CACHE_DIR)\n"
            "  --api-only | --web-only\n"
            "  --demo                upstream is the demo catalogue (dravel-demo), not DRAVE+\n"
            "  --demo-port <n>       demo catalogue port (default %d, loopback only)\n"
            "  --chaos <seed>        with --demo: records as a real catalogue sends them\n"
            "  --scale <n>           with --demo: a catalogue n times the size (1 to 100)\n"
            "  -v, --version | -h, --help\n\n"
            "Settings also come from the environment, $XDG_CONFIG_HOME/dravel-quor/quor.conf\n"
            "and /etc/dravel-quor/quor.conf (KEY=VALUE), in that order after the command line.\n",
            QUOR_VERSION, n, n, n, n, n, n, n, n, DEFAULT_API_PORT, DEFAULT_WEB_PORT, DEFAULT_DEMO_PORT);
  return text.str();
}
