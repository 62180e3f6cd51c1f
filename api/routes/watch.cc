// GET /watch?id=tt..&s=S&e=E&v=V&stream=1&profile=P: the watch document of a title (a series
// without s and e resumes the profile's episode in progress, else plays S1E1): a direct
// link or a transcoded HLS stream (always with stream=1), the chosen file (version V of the
// file list when given), the probe, the resume position, the file's own link beside a
// stream ("file_url") and the versions to switch between. 400 bad id, 404 nothing to play
// (or a title outside a Kids profile's own catalogue), 502 an upstream failure.
#include "api/core/auth.h"
#include "api/core/quor_core.h"
#include "api/user/route_input.h"
#include "api/user/stream.h"
#include "api/user/util.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const UwQuery query = uw_query();
  u_require_profile_title(query.id);
  uw_watch watch;
  const UwResult built = uw_build(query, watch, quor_user_id(), u_profile());
  if (built.code == -1) quor_json_err(400, "bad_request", built.message);
  if (built.code == -2) quor_json_err(404, "no_file", built.message);
  if (!built.ok()) quor_json_err(502, "upstream", built.message);
  quor_json_ok(uw_model(watch));
}
