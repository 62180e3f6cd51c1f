#include "web/core/query.h"

#include "common/request_query.h"

namespace quor::web {

namespace {

bool param_is(std::string_view name, std::string_view value) {
  const auto v = dvq_get(name);
  return v && *v == value;
}

}  // namespace

std::optional<std::string> dvq_get(std::string_view name) { return request_query_param(name); }

std::optional<std::string> quor_query(std::string_view name) {
  auto v = dvq_get(name);
  if (v && v->size() > 511) v->resize(511);
  return v;
}

bool quor_wants_json() { return param_is("format", "json"); }

bool quor_wants_bare() { return param_is("header", "0") || param_is("embed", "1") || param_is("no_header", "1"); }

}  // namespace quor::web
