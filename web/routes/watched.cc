// POST /watched (id, s, e, duration, action watched|unwatched, back): marks a movie (s and
// e 0) or an episode as watched or unwatched for the visitor's profile, then goes back; the
// page script gets JSON. Watched is the position at the end (position = duration), stored
// before the place's positions of other files are taken off, so an older position of
// another file cannot outlive the mark and a failing store never loses the place.
// Same-site POST only.
#include "common/text_codec.h"
#include "web/core/form.h"
#include "web/core/model_cache.h"
#include "web/core/post_guard.h"
#include "web/core/quor.h"
#include "web/ui/forms.h"
#include "web/ui/ui.h"
#include "web/ui/watched_marks.h"

using namespace quor::web;

int main() {
  const std::string body = quor_signed_in_form_post();
  const auto field = [&](std::string_view name) { return percent_encode(quor_form_field(body, name).value_or("")); };
  const std::string place = "&id=" + field("id") + "&s=" + field("s") + "&e=" + field("e");
  quor_api_result api;
  bool answered = false;
  if (quor_form_field(body, "action").value_or("") == "watched") {
    std::string duration = quor_form_field(body, "duration").value_or("");
    if (duration.empty() || duration == "0") duration = "1";
    const std::string end = percent_encode(duration);
    answered = quor_api_post_full("/progress?replace=1&position=" + end + "&duration=" + end + place, "", api);
  } else {
    answered = quor_api_post_full("/continue?action=remove" + place, "", api);
  }
  if (answered && api.status == 200) quor_forget_place_models(field("id"));
  quor_form_api_answer(answered, api, body, "the watched marks", "/");
}
