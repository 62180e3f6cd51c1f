// The web's query readers over a request target, a query string and the raw flag as the
// route server might hand them over.
#include <stdlib.h>

#include <cstdint>

#include "common/text_codec.h"
#include "fuzz/fuzz_input.h"
#include "web/core/query.h"

namespace quor::web {
namespace {

void read_query(const std::vector<std::string>& f) {
  setenv("REQUEST_URI", f[0].c_str(), 1);
  setenv("QUERY_STRING", f[1].c_str(), 1);
  setenv("DVQ_QS_IS_RAW", f[2].c_str(), 1);
  dvq_get(f[3]);
  quor_query("q");
  quor_wants_json();
  quor_wants_bare();
  percent_decode(f[1]);
}

}  // namespace
}  // namespace quor::web

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::web::read_query(quor::fuzz::fields(quor::fuzz::as_text(data, size), 4));
  return 0;
}
