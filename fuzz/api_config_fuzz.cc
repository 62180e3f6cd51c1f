// The API's quor.conf reader: the input is the file. It is read from an in-memory file, so
// the reader's own line handling (pieces of at most 2047 bytes) is what gets fuzzed.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "api/core/config.h"
#include "common/unique_fd.h"
#include "fuzz/fuzz_input.h"

namespace quor::api {
namespace {

void read_config(std::string_view text) {
  static const UniqueFd file(memfd_create("quor.conf", MFD_CLOEXEC));
  static const std::string path = "/proc/self/fd/" + std::to_string(file.get());
  if (ftruncate(file.get(), 0) != 0 || pwrite(file.get(), text.data(), text.size(), 0) < 0) return;
  cfg_reset();  // only this file, never the ones beside the program
  cfg_load_file(path);
  if (cfg_size() > QUOR_CFG_MAX) std::abort();
  // Look up the first key of the text, the way a route asks for a setting.
  const auto key = text.substr(0, std::min(text.find('='), text.find('\n')));
  quor_config(key);
  quor_config_int(key, 7);
  quor_config("QUOR_LANGUAGE", "en-US");
  quor_parse_ll(text);
}

}  // namespace
}  // namespace quor::api

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quor::api::read_config(quor::fuzz::as_text(data, size));
  return 0;
}
