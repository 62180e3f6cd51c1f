// POST /profile (profile, back): chooses the profile the visitor browses as. The choice
// lives in the "quor_profile" cookie, which every page forwards to the API. Same-site POST
// only.
#include <string>

#include "web/core/form.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/ui.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  const std::string profile = quor_form_field(body, "profile").value_or("");
  const bool digits =
      !profile.empty() && profile.size() <= 2 && profile.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || std::stoi(profile) > 64) quor_error_page(400, "A profile is a number from 0 to 64.");
  const int number = std::stoi(profile);
  quor_form_cookie_answer(body, quor_cookie_line("quor_profile", std::to_string(number), QUOR_PROFILE_COOKIE_AGE),
                          quor_json_ok_body("profile", number));
}
