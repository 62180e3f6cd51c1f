// The web's query readers over a request target, a query string and the raw flag as the
// route server might hand them over.
#include <cstdint>

#include "common/text_codec.h"
#include "fuzz/fuzz_input.h"
#include "web/core/query.h"

namespace quor::web {
namespace {

void read_query(const std::vector<std::string>& f) {
  quor::fuzz::set_request_query(f[0], f[1], f[2]);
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
