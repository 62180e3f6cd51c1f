// GET /subtitle?id=tt…[&s=S&e=E][&v=VERSION]&track=N: a subtitle track of the file the
// player plays directly, as WebVTT, for the player's <track> elements (the API reads it
// from the file once and keeps it). The API's error answer otherwise.
#include "common/text_codec.h"
#include "web/core/api_file.h"
#include "web/core/quor.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string path = "/subtitle?id=" + percent_encode(quor_query("id").value_or(""));
  quor_out_api_file(quor_query_passed(path, {"s", "e", "v", "track"}), "text/vtt; charset=utf-8");
}
