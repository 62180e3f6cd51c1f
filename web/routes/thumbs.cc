// GET /thumbs?id=tt…[&s=S&e=E][&v=VERSION]&part=vtt|jpg: the seek previews of the file the
// player plays: their WebVTT map or their sprite sheet, once the API has made them (after
// the file's first play). The API's error answer otherwise (404 until they are made).
#include "common/text_codec.h"
#include "web/core/api_file.h"
#include "web/core/quor.h"

using namespace quor::web;

int main() {
  quor_allow_methods("GET, HEAD");
  quor_require_login();
  const std::string part = quor_query("part").value_or("");
  const std::string path = "/thumbs?id=" + percent_encode(quor_query("id").value_or(""));
  quor_out_api_file(quor_query_passed(path, {"s", "e", "v", "part"}),
                    part == "jpg" ? "image/jpeg" : "text/vtt; charset=utf-8");
}
