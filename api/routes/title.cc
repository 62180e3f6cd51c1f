// GET /title?id=tt…&season=N: the title model of a movie or series (with season N chosen;
// 0 is the specials). 400 for an id that is not a title id, 404 for an unknown title,
// 502 when the catalogue service fails. The model carries an ETag and a short private
// max-age; If-None-Match with that tag gets 304.
#include "api/catalog/details_title.h"
#include "api/core/auth.h"
#include "api/core/quor_core.h"

using namespace quor::api;

int main() {
  quor_require_auth();
  const std::optional<std::string> season = dvq_get("season");
  TitleAnswer answer = det_title(dvq_get("id").value_or(""), det_season_param(season));
  if (!answer.doc) quor_json_err(answer.status, answer.code, answer.message);
  quor_json_ok_validated(*answer.doc, "t", DET_TITLE_CLIENT_MAX_AGE);
}
