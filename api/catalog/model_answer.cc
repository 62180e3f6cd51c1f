/*
 * Builds the error envelope inside a fresh document, with that document's own allocator, and
 * returns it with the HTTP status beside it.
 */
#include "api/catalog/model_answer.h"

namespace quor::api {

ModelAnswer answer_error(int status, std::string_view code, std::string_view message) {
  ModelAnswer out{status, {}};
  quor::json::Value& root = out.doc.set_object();
  root.AddMember("ok", false, out.doc.alloc());
  quor::json::add(root, "error", code, out.doc.alloc());
  quor::json::add(root, "message", message, out.doc.alloc());
  return out;
}

}  // namespace quor::api
