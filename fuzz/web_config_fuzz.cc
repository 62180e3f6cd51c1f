// The web's configuration reader over an environment entry, the text of a quor.conf and a
// name to look up.
#include <cstdint>

#include "fuzz/fuzz_input.h"
#include "web/core/config.h"

namespace quor::web {
namespace {

void read_config(const std::vector<std::string>& f) {
  std::string entry = f[0];
  char* env[] = {entry.data(), nullptr};
  cfg_load_from(env, f[1]);
  quor_config_opt(f[2]);
  quor_config_int(f[2], 7);
  quor_config("QUOR_LANGUAGE", "en-US");
}

}  // namespace
}  // namespace quor::web

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::web::read_config(quor::fuzz::fields(quor::fuzz::as_text(data, size), 3));
  return 0;
}
