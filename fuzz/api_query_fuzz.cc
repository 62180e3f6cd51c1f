// The API's query readers over a request target, a query string and the raw flag as the
// route server might hand them over.
#include <stdlib.h>

#include <cstdint>

#include "api/core/request.h"
#include "common/text_codec.h"
#include "fuzz/fuzz_input.h"

namespace quor::api {
namespace {

void read_query(const std::vector<std::string>& f) {
  setenv("REQUEST_URI", f[0].c_str(), 1);
  setenv("QUERY_STRING", f[1].c_str(), 1);
  setenv("DVQ_QS_IS_RAW", f[2].c_str(), 1);
  dvq_get(f[3]);
  dvq_get("q");
  quor_query(f[3], 64);
  quor_query_int("cap", 12);
  percent_decode(f[1]);
}

}  // namespace
}  // namespace quor::api

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::api::read_query(quor::fuzz::fields(quor::fuzz::as_text(data, size), 4));
  return 0;
}
