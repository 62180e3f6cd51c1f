// Lenient readers of API model values shared by the components and the cards: a missing
// or mistyped value reads as 0 / false.
#pragma once

#include "common/json.h"

namespace quor::web {

// A number's integer value, or a string that is wholly a base-10 integer; else 0.
int jread_int(const quor::json::Value* v);
// true, or a non-zero number.
bool jread_flag(const quor::json::Value* v);

}  // namespace quor::web
