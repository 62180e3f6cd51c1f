// dravel-quor whoami and logout: show or forget the stored identity.
#include <cstdio>
#include <cstdlib>

#include "launcher/commands.h"
#include "launcher/identity.h"

// Returns 1 when nobody is signed in and 0 otherwise, so a script can test the exit status without
// reading the text.
int cmd_whoami() {
  const identity rec = identity_load();
  if (!rec.signed_in()) {
    std::printf("Not signed in. Run 'dravel-quor login'.\n");
    return 1;
  }
  std::printf("DRAVE+ email: %s\n", rec.email.empty() ? "(unknown)" : rec.email.c_str());
  std::printf("User ID:        %s\n", rec.user_id.c_str());
  std::printf("Identity file:  %s\n", identity_path().c_str());
  const char* env_id = std::getenv("QUOR_USER_ID");
  // The note is for a variable that is set, not empty and different from the stored id; an equal
  // value changes nothing.
  if (env_id && *env_id && rec.user_id != env_id) {
    std::printf("Note:           QUOR_USER_ID=%s overrides this file\n", env_id);
  }
  return 0;
}

// Removes the file without loading it first, so a second logout finds nothing to remove and still
// returns 0.
int cmd_logout() {
  const std::string path = identity_path();
  if (std::remove(path.c_str()) == 0) {
    std::printf("Logged out. Removed %s\n", path.c_str());
  } else {
    std::printf("Not signed in (no identity.json).\n");
  }
  return 0;
}
