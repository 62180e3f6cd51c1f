// dravel-quor login: ask for the DRAVE+ e-mail and password, sign in, keep the user id.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "launcher/commands.h"
#include "launcher/identity.h"
#include "launcher/signin.h"
#include "launcher/signin_http.h"
#include "launcher/terminal.h"

namespace {

constexpr const char* kLoginUsage =
    "Usage: dravel-quor login [--email <email>] [--password <pwd>]\n\n"
    "Signs in to DRAVE+ and stores ONLY the userId in\n"
    "<data dir>/identity.json (0600). The password is never stored.\n";

// Prompts on standard output and reads one line; false at end of input. Echo goes off
// before the prompt shows, so nothing typed after the prompt is ever echoed.
bool prompt_line(const char* prompt, SecretText& out, bool hide) {
  EchoOff quiet(hide ? STDIN_FILENO : -1);
  std::printf("%s", prompt);
  std::fflush(stdout);
  const bool got = read_secret_line(STDIN_FILENO, out);
  // With echo off the user's Enter did not move the cursor, so the line break is printed here.
  if (quiet.active()) {
    std::printf("\n");
    std::fflush(stdout);
  }
  return got;
}

}  // namespace

// Collects the email and password from arguments or prompts, posts them, and saves the user id
// taken from the reply. Returns 2 for an argument it does not know, 1 when input, connection,
// sign-in or saving fails, and 0 on success or after the help text.
int cmd_login(std::span<char*> args) {
  SecretText email(SIGNIN_INPUT_MAX);
  SecretText password(SIGNIN_INPUT_MAX);
  bool have_email = false, have_password = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    // A flag in last place has no value, matches neither branch below, and is reported by name as
    // an unknown argument.
    const bool has_value = i + 1 < args.size();
    if (a == "-h" || a == "--help") {
      std::printf("%s", kLoginUsage);
      return 0;
    }
    if (has_value && a == "--email") {
      // Emptied before the append, so a repeated flag replaces the earlier value.
      email.wipe();
      email.append(args[++i]);
      have_email = true;
    } else if (has_value && (a == "--password" || a == "-P")) {
      password.wipe();
      password.append(args[++i]);
      // Has to follow the append, which reads the same bytes.
      explicit_bzero(args[i], std::strlen(args[i]));  // also out of the process's argument list
      have_password = true;
    } else {
      std::fprintf(stderr, "dravel-quor login: unknown argument '%s'\n", args[i]);
      return 2;
    }
  }

  // A flag given with an empty value still counts as given: no prompt appears, and the check for
  // empty input below ends the command.
  if (!have_email && !prompt_line("DRAVE+ email: ", email, false)) return 1;
  if (!have_password && !prompt_line("DRAVE+ password: ", password, true)) return 1;
  if (email.empty() || password.empty()) {
    std::fprintf(stderr, "dravel-quor login: email and password are required\n");
    return 1;
  }

  const std::string url = signin_url();
  std::optional<SigninReply> reply;
  {
    // The block limits the life of the request body, which contains the password, to the request
    // itself. The separate password copy is wiped once the body is built, before the wait for the
    // network.
    SecretText body(SIGNIN_BODY_MAX);
    signin_body(email.view(), password.view(), body);
    password.wipe();
    reply = signin_post(url, body.view());
  }
  // Only a missing reply ends here; a reply with an error status goes on to the status check
  // below.
  if (!reply) {
    std::fprintf(stderr, "dravel-quor login: could not reach %s\n", url.c_str());
    return 1;
  }

  std::string user_id = json_string_field(reply->body, "userId", IDENTITY_USER_MAX).value_or("");
  const std::string message = json_string_field(reply->body, "message", SIGNIN_MESSAGE_MAX).value_or("");
  const std::string token = json_string_field(reply->body, "token", SIGNIN_TOKEN_MAX).value_or("");
  // The token is a fallback: a userId in the reply wins, and the token is consulted only when that
  // is absent or empty.
  if (user_id.empty() && !token.empty()) user_id = user_id_from_token(token);

  // Both conditions have to hold for success: status 200 without a user id fails, and so does a
  // user id with another status. The reply's own message is shown if there is one.
  if (user_id.empty() || reply->status != 200) {
    std::fprintf(stderr, "dravel-quor login: %s (HTTP %ld)\n", message.empty() ? "sign-in failed" : message.c_str(),
                 reply->status);
    return 1;
  }
  const std::string path = identity_path();
  if (!identity_save(path, user_id, email.view(), static_cast<long long>(std::time(nullptr)))) {
    std::fprintf(stderr, "dravel-quor login: could not write identity.json\n");
    return 1;
  }
  std::printf("Signed in as %s\n", email.empty() ? "(no email)" : email.c_str());
  std::printf("User ID:   %s\n", user_id.c_str());
  std::printf("Stored in: %s (0600, userId only -- no password)\n", path.c_str());
  return 0;
}
