// The web's HTTP/1.0 client for the API on the loopback interface, over the one loopback
// client (common/loopback_http.h): one connection per call, the answer read until the
// server closes it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/loopback_http.h"

namespace quor::web {

struct quor_http_resp {
  int status = 0;
  std::string body;       // may hold NUL bytes
  std::string head = {};  // status line and header lines, as received
};

// The value of the first header `name` (any case) in `resp.head`, trimmed; none without one.
std::optional<std::string> quor_http_header(const quor_http_resp& resp, std::string_view name);

// The request bytes quor_http_do sends to `target` (where its base address points,
// loopback_parse_base).
std::string quor_http_request_text(std::string_view method, std::string_view path, const LoopbackTarget& target,
                                   const std::vector<std::string>& headers, std::optional<std::string_view> body);
// Status and body of a raw HTTP answer; none when it is malformed.
std::optional<quor_http_resp> quor_http_parse(std::string_view raw);

// One exchange. `base` "" means QUOR_API_URL (present but empty: failure), else
// "http://127.0.0.1:8153"; its host is an IP address or "localhost", never looked up by
// name. `timeout` <= 0 means QUOR_TIMEOUT, else 15 seconds.
// True when a well-formed answer arrived (any status); `resp` is cleared first.
bool quor_http_do(std::string_view base, std::string_view method, std::string_view path,
                  const std::vector<std::string>& headers, std::optional<std::string_view> body, int timeout,
                  quor_http_resp& resp);
void quor_http_free(quor_http_resp& resp);

}  // namespace quor::web
