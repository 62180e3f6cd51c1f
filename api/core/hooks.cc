#include "api/core/hooks.h"

namespace quor::api {

void quor_win_binary_stdio() {}

}  // namespace quor::api
