// The web gate's cookie reader over a Cookie header and a cookie name.
#include <stdlib.h>

#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "web/core/gate.h"

namespace quor::web {
namespace {

void read_cookie(const std::vector<std::string>& f) {
  setenv("HTTP_COOKIE", f[0].c_str(), 1);
  for (const std::string_view name : {std::string_view(f[1]), std::string_view("quor_pw")}) {
    const auto value = quor_cookie(name, 256);
    if (value && value->size() > 255) std::abort();
  }
}

}  // namespace
}  // namespace quor::web

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::web::read_cookie(quor::fuzz::fields(quor::fuzz::as_text(data, size), 2));
  return 0;
}
