// The API's query readers over a request target, a query string and the raw flag as the
// route server might hand them over.
#include <cstdint>

#include "api/core/request.h"
#include "common/text_codec.h"
#include "fuzz/fuzz_input.h"

namespace quor::api {
namespace {

void read_query(const std::vector<std::string>& f) {
  quor::fuzz::set_request_query(f[0], f[1], f[2]);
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
