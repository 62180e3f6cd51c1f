/*
 * Turns loosely typed JSON values into a plain int or bool, falling back to 0 or false instead of
 * reporting an error.
 */
#include "web/ui/jread.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace quor::web {

int jread_int(const quor::json::Value* v) {
  if (!v) return 0;
  if (v->IsInt()) return v->GetInt();
  if (v->IsNumber()) {
    const double d = v->GetDouble();
    // The range is tested before the cast because converting an out-of-range double to int is
    // undefined; 3.9 passes and truncates to 3.
    return std::isfinite(d) && std::fabs(d) < 2147483647.0 ? static_cast<int>(d) : 0;
  }
  if (!v->IsString() || v->GetStringLength() == 0) return 0;
  const std::string s(quor::json::as_view(*v));
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so a stale ERANGE would turn a good number
  // into 0.
  errno = 0;
  const long n = std::strtol(s.c_str(), &end, 10);
  return *end == '\0' && errno != ERANGE && std::labs(n) < 2147483647L ? static_cast<int>(n) : 0;
}

bool jread_flag(const quor::json::Value* v) {
  if (!v) return false;
  if (v->IsBool()) return v->GetBool();
  return v->IsNumber() && v->GetDouble() != 0;
}

}  // namespace quor::web
