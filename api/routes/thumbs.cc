// GET /thumbs?id=tt…[&s=S&e=E][&v=VERSION]&part=vtt|jpg: the seek previews of the file the
// watch request with the same id, episode and version plays: the WebVTT map (text/vtt) or
// the sprite sheet (image/jpeg). 404 "not_ready" until the background maker that the
// file's first play started has made them; the error envelope otherwise (400 bad query,
// 404 no file, 502 service or link failure).
#include "api/user/thumbs.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/query_file.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const UwQuery query = uw_query();
  u_require_profile_title(query.id);
  const std::string part = quor_query("part", 8).value_or("");
  if (part != "vtt" && part != "jpg") quor_json_err(400, "bad_request", "part must be vtt or jpg");
  const UwQueryFile named = uw_query_file(query, quor_user_id());
  if (named.status != 200) quor_json_err(named.status, named.code, named.message);
  const bool map = part == "vtt";
  const auto kept = uw_thumbs_kept(named.file, map ? UwThumbPart::map : UwThumbPart::sprite);
  if (!kept) quor_json_err(404, "not_ready", "the seek previews of this file are not made yet");
  quor_send_and_exit(std::string("Content-Type: ") + (map ? "text/vtt; charset=utf-8" : "image/jpeg") +
                     "\r\nCache-Control: private, max-age=3600\r\n\r\n" + *kept);
}
