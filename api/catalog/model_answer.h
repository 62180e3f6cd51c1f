// What a catalogue route answers: a model with status 200, or the error envelope
// {"ok":false,"error":code,"message":text} with its HTTP status.
#pragma once

#include <string_view>

#include "common/json.h"

namespace quor::api {

struct ModelAnswer {
  int status = 200;
  quor::json::Doc doc;
};

ModelAnswer answer_error(int status, std::string_view code, std::string_view message);

}  // namespace quor::api
