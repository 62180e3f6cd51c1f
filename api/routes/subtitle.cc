// GET /subtitle?id=tt…[&s=S&e=E][&v=VERSION]&track=N: subtitle stream N of the file the
// watch request with the same id, episode and version plays, as WebVTT (text/vtt), kept
// once read; the error envelope otherwise (400 bad query, 404 no such file or track, or a
// picture track, 502 when the service, the link or ffmpeg fails).
#include "api/user/subtitle.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/route_input.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const UwQuery query = uw_query();
  u_require_profile_title(query.id);
  const UwSubtitle subtitle = uw_subtitle(query, quor_query("track", 16).value_or(""), quor_user_id());
  if (subtitle.status != 200) quor_json_err(subtitle.status, subtitle.code, subtitle.message);
  quor_send_and_exit("Content-Type: text/vtt; charset=utf-8\r\nCache-Control: private, max-age=3600\r\n\r\n" +
                     subtitle.vtt);
}
