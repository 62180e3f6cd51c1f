// The API gate's reader of the password cookie in a Cookie header.
#include <cstdint>
#include <cstdlib>

#include "api/core/auth.h"
#include "fuzz/fuzz_input.h"

namespace quor::api {
namespace {

void read_cookie(std::string_view header) {
  const auto value = quor_pw_cookie(header);
  if (value && (value->empty() || value->size() > 255)) std::abort();
  ct_eq(value, header);
}

}  // namespace
}  // namespace quor::api

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::api::read_cookie(quor::fuzz::as_text(data, size));
  return 0;
}
