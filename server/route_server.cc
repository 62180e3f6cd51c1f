#include "server/route_server.h"

#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <limits>
#include <optional>

#include "server/access_log.h"
#include "server/compression.h"
#include "server/error_headers.h"
#include "server/listener.h"
#include "server/metrics.h"
#include "server/request_log.h"
#include "server/route_answer.h"
#include "server/route_process.h"

namespace {

using Clock = std::chrono::steady_clock;

// Room for chunk sizes and trailers around a body of kMaxBody bytes.
constexpr std::size_t kBodyFramingSlack = 1024 * 1024;

// What the worker thread knows about the request it is serving.
struct RequestState {
  ClientConnection* connection = nullptr;
  bool head_accepted = false;   // httplib took the request line and headers
  bool body_pending = false;    // the request has a body nobody has read
  RouteMatch match;             // the route the request path selects
  bool route_answered = false;  // the response is the route's own, error statuses included
  std::string accept_encoding;  // taken out of the request: compression is ours to decide
  std::string route;            // the route's path in the route directory, for the metrics
  std::string request_id;       // sent as X-Request-Id and handed to the route as REQUEST_ID
  std::string route_end;        // how the route ended, for the access log
};
thread_local RequestState* t_request = nullptr;

const char* reason(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Error";
  }
}

void set_error(httplib::Response& res, int status) {
  res.status = status;
  for (const auto& [name, value] : kErrorHeaders) res.set_header(std::string(name), std::string(value));
  res.set_content(std::to_string(status) + " " + reason(status) + "\n", "text/plain; charset=utf-8");
}

// The connection ends after this answer; the client is told so.
void close_after(httplib::Response& res) {
  if (t_request) t_request->connection->close_after_answer();
  if (!res.has_header("Connection")) res.set_header("Connection", "close");
}

// A route that did not answer: one line on standard error (an error in the journal) with
// the request id, the route and why, so a 502 or 504 in the access log has its reason.
void route_failed(const std::string& why, int status) {
  if (!t_request) return;
  const std::string line = "dravel-server: request " + t_request->request_id + ": route " +
                           (t_request->route.empty() ? std::string("-") : t_request->route) + " " + why +
                           "; answered " + std::to_string(status) + "\n";
  [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

// The answers a monitor asks for every few seconds: the liveness probes and the metrics.
bool is_health_route(std::string_view route) {
  return route == "healthz" || route == "api/ping" || route == "(metrics)";
}

bool is_chunked(const httplib::Request& req) {
  return req.has_header("Transfer-Encoding");  // anything but "chunked" is refused early
}

std::optional<std::size_t> content_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const auto text = req.get_header_value("Content-Length");
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return std::numeric_limits<std::size_t>::max();
  }
  return n;
}

// Moves Accept-Encoding out of the request, repeats joined, so that httplib's writer (which
// would pick brotli at its slowest quality by itself) never sees it.
std::string take_accept_encoding(httplib::Request& req) {
  std::string value;
  const auto [first, last] = req.headers.equal_range("Accept-Encoding");
  for (auto it = first; it != last; ++it) {
    if (!value.empty()) value += ", ";
    value += it->second;
  }
  req.headers.erase(first, last);
  return value;
}

bool contains_token(std::string_view list, std::string_view token) {
  for (std::size_t at = 0; (at = list.find(token, at)) != std::string_view::npos; at += token.size()) {
    const bool starts = at == 0 || list[at - 1] == ',' || list[at - 1] == ' ';
    const auto end = at + token.size();
    const bool ends = end == list.size() || list[end] == ',' || list[end] == ' ' || list[end] == ';';
    if (starts && ends) return true;
  }
  return false;
}

// Compresses a route's answer when it is worth it and the client takes it, and marks every
// answer whose bytes depend on Accept-Encoding with Vary.
void compress_answer(const CompressionSettings& settings, std::string_view accept_encoding, httplib::Response& res) {
  const std::string content_type = res.get_header_value("Content-Type");
  AnswerFacts facts;
  facts.status = res.status;
  facts.content_type = content_type;
  facts.has_content_encoding = res.has_header("Content-Encoding");
  facts.has_content_range = res.has_header("Content-Range");
  facts.no_transform = contains_token(res.get_header_value("Cache-Control"), "no-transform");
  facts.size = res.body.size();
  if (!answer_is_compressible(facts, settings)) return;

  const auto vary = res.get_header_value("Vary");
  if (!contains_token(vary, "Accept-Encoding") && vary != "*") {
    res.headers.erase("Vary");
    res.set_header("Vary", vary.empty() ? std::string("Accept-Encoding") : vary + ", Accept-Encoding");
  }
  const ContentCoding coding = choose_coding(accept_encoding, settings);
  if (coding == ContentCoding::Identity) return;
  auto body = compress_body(res.body, coding, settings);
  if (!body || body->size() >= res.body.size()) return;
  res.body = std::move(*body);
  res.set_header("Content-Encoding", std::string(coding_name(coding)));
  // A strong validator names exact bytes; the compressed ones share only a weak one (a
  // conditional request compares weakly, so the route still recognises its tag).
  if (auto etag = res.get_header_value("ETag"); etag.starts_with('"')) {
    res.headers.erase("ETag");
    res.set_header("ETag", "W/" + etag);
  }
}

// The address of the connection's other end (a proxy's, when one speaks for the client).
std::string peer_of(const httplib::Request& req) {
  return t_request ? t_request->connection->peer_ip() : req.remote_addr;
}

// GET /metrics is the server's own, for a monitor on this machine: a peer on loopback
// that no proxy speaks for (a proxy on this machine is a loopback peer too).
bool is_metrics_request(const httplib::Request& req) {
  if (req.path != "/metrics" || (req.method != "GET" && req.method != "HEAD")) return false;
  if (!peer_of(req).starts_with("127.")) return false;
  for (const char* proxied : {"Forwarded", "X-Forwarded-For", "X-Forwarded-Host", "X-Forwarded-Proto",
                              "X-Forwarded-Prefix", "X-Real-IP", "Via"}) {
    if (req.has_header(proxied)) return false;
  }
  return true;
}

bool has_body(const httplib::Request& req) {
  const auto length = content_length(req);
  return is_chunked(req) || (length && *length > 0);
}

}  // namespace

RouteServer::RouteServer(const ServerOptions& options, char* const* server_env)
    : options_(options),
      routes_(options.script_dir, options.route_prefix),
      env_(server_env, options.env),
      slots_(options.max_routes) {
  set_payload_max_length(kMaxBody);
  set_keep_alive_max_count(Listener::kMaxRequestsPerConnection);
  set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(ClientConnection::kKeepAliveWait).count());
  set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return check_request(req, res); });
  set_expect_100_continue_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!options_.whitelist.allows(peer_of(req))) {
      set_error(res, 403);
    } else if (const auto length = content_length(req); length && *length > kMaxBody) {
      set_error(res, 413);
    } else {
      return 100;
    }
    close_after(res);
    return res.status;
  });
  // Statuses from httplib itself (400 for a malformed request, ...) get a short text body.
  set_error_handler(HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if ((t_request && t_request->route_answered) || !res.body.empty()) {
      return HandlerResponse::Unhandled;
    }
    set_error(res, res.status);
    return HandlerResponse::Handled;
  }));
  set_logger([this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });

  const std::string any = ".*";
  auto plain = [this](const httplib::Request& req, httplib::Response& res) { answer(req, res, nullptr); };
  auto with_body = [this](const httplib::Request& req, httplib::Response& res, const ContentReader& reader) {
    answer(req, res, &reader);
  };
  Get(any, plain);
  Options(any, plain);
  Post(any, with_body);
  Put(any, with_body);
  Patch(any, with_body);
  Delete(any, with_body);
}

void RouteServer::stop() {
  stopping_ = true;
  slots_.stop();
}

bool RouteServer::serve(ClientConnection& connection, bool last) {
  RequestState state;
  state.connection = &connection;
  t_request = &state;
  connection.begin_head();
  bool closed = false;
  const bool ok = process_request(connection, last || stopping_, closed, [&](httplib::Request& req) {
    req.ranges.clear();  // a route's answer is sent whole
    state.accept_encoding = take_accept_encoding(req);
    state.head_accepted = true;
    state.body_pending = has_body(req);
    connection.begin_body(kMaxBody + kBodyFramingSlack);
  });
  t_request = nullptr;
  // httplib answers a head it cannot take (400, 414) without reading the rest of it.
  return ok && !closed && !last && !stopping_ && state.head_accepted && !connection.closing() && !state.body_pending;
}

httplib::Server::HandlerResponse RouteServer::check_request(const httplib::Request& req, httplib::Response& res) {
  t_request->request_id = new_request_id();
  res.set_header("X-Request-Id", t_request->request_id);
  if (!options_.whitelist.allows(peer_of(req))) {
    set_error(res, 403);
    close_after(res);
    return HandlerResponse::Handled;
  }
  // Ambiguous framing is how requests get smuggled past proxies: refuse it.
  const bool bad_framing = req.get_header_value_count("Content-Length") > 1 ||
                           req.get_header_value_count("Transfer-Encoding") > 1 ||
                           (req.has_header("Transfer-Encoding") &&
                            (req.has_header("Content-Length") ||
                             strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked") != 0)) ||
                           content_length(req) == std::numeric_limits<std::size_t>::max();
  if (bad_framing) {
    ServerMetrics::instance().refused(Refusal::BadFraming);
    set_error(res, 400);
    close_after(res);
    return HandlerResponse::Handled;
  }

  if (is_metrics_request(req)) {
    res.set_header("Cache-Control", "no-store");
    res.set_content(ServerMetrics::instance().text(), "text/plain; version=0.0.4; charset=utf-8");
    t_request->route = "(metrics)";
    if (t_request->body_pending) close_after(res);
    return HandlerResponse::Handled;
  }

  // Known before any body is read, so a refused request costs no upload.
  auto& match = t_request->match;
  match = routes_.find(req.path);
  if (match.kind == RouteMatch::Kind::Route && match.executable.starts_with(options_.script_dir + "/")) {
    t_request->route = match.executable.substr(options_.script_dir.size() + 1);
  }
  switch (match.kind) {
    case RouteMatch::Kind::BadPath: set_error(res, 400); break;
    case RouteMatch::Kind::TooLong: set_error(res, 414); break;
    case RouteMatch::Kind::NotFound: set_error(res, 404); break;
    case RouteMatch::Kind::Route: return HandlerResponse::Unhandled;
  }
  if (t_request->body_pending) close_after(res);
  return HandlerResponse::Handled;
}

void RouteServer::answer(const httplib::Request& req, httplib::Response& res, const ContentReader* reader) {
  // check_request() let only requests with a route through.
  const auto& match = t_request->match;
  std::string body;
  if (t_request->body_pending && reader) {
    if (const auto length = content_length(req); length && *length > kMaxBody) {
      set_error(res, 413);
      close_after(res);
      return;
    }
    bool too_large = false;
    const bool read = (*reader)([&](const char* data, std::size_t size) {
      if (body.size() + size > kMaxBody) {
        too_large = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (!read) {
      set_error(res, too_large ? 413 : 400);
      close_after(res);
      return;
    }
    t_request->body_pending = false;
  } else if (t_request->body_pending) {
    close_after(res);  // a body where none is read: it cannot stay on the connection
  }
  run(req, res, match.executable, body, req.has_header("Content-Length") || is_chunked(req));
  t_request->connection->begin_answer();
}

void RouteServer::run(const httplib::Request& req, httplib::Response& res, const std::string& executable,
                      const std::string& body, bool has_body) {
  const auto wait_began = Clock::now();
  const auto permit = slots_.acquire(kSlotWait);
  ServerMetrics::instance().observe_slot_wait(Clock::now() - wait_began);
  if (!permit) {
    ServerMetrics::instance().route_exit(RouteExit::SlotWait);
    t_request->route_end = "no-slot";
    route_failed("found no free route slot", 503);
    ServerMetrics::instance().refused(Refusal::SlotsFull);
    set_error(res, 503);
    res.set_header("Retry-After", "1");
    return;
  }
  auto variables = request_variables({.req = req,
                                      .raw_query = options_.raw_query,
                                      .has_body = has_body,
                                      .body_size = body.size(),
                                      .accept_encoding = t_request->accept_encoding,
                                      .proxied = t_request->connection->proxied(),
                                      .request_id = t_request->request_id});
  const auto envp = make_envp(env_, variables);
  const auto deadline = Clock::now() + std::chrono::seconds(options_.script_timeout);
  const auto started = Clock::now();
  auto result = run_route(executable, envp.data(), body, deadline, kMaxAnswer);
  ServerMetrics::instance().observe_route_time(t_request->route, Clock::now() - started);

  auto fail = [&](RouteExit how, std::string end, const std::string& why, int status) {
    ServerMetrics::instance().route_exit(how);
    t_request->route_end = std::move(end);
    // A stopping server kills the routes that still run itself: no fault of theirs.
    if (!stopping_) route_failed(why, status);
    set_error(res, status);
  };
  switch (result.outcome) {
    case RouteRun::Outcome::SpawnFailed: return fail(RouteExit::NotStarted, "not-started", "could not be started", 500);
    case RouteRun::Outcome::TimedOut:
      ServerMetrics::instance().refused(Refusal::RouteTimeout);
      return fail(RouteExit::Timeout, "timeout",
                  "ran past its time limit of " + std::to_string(options_.script_timeout) + " s and was killed", 504);
    case RouteRun::Outcome::TooLarge:
      return fail(RouteExit::TooLarge, "too-large", "wrote more than the answer limit and was killed", 502);
    case RouteRun::Outcome::Exited: break;
  }
  t_request->route_end = route_end_token(result.wait_status);
  if (!WIFEXITED(result.wait_status) || WEXITSTATUS(result.wait_status) != 0) {
    const RouteExit how = WIFSIGNALED(result.wait_status) ? RouteExit::Signal : RouteExit::ExitCode;
    return fail(how, t_request->route_end, route_end_text(result.wait_status), 502);
  }
  auto answer = parse_route_answer(std::move(result.output));
  if (!answer) return fail(RouteExit::BadHead, t_request->route_end, "wrote no valid answer head", 502);
  ServerMetrics::instance().route_exit(RouteExit::Answered);

  res.status = answer->status;
  for (auto& [name, value] : answer->headers) res.set_header(name, value);
  res.body = std::move(answer->body);
  t_request->route_answered = true;
  if (req.method != "HEAD") compress_answer(options_.compression, t_request->accept_encoding, res);
}

void RouteServer::log(const httplib::Request& req, const httplib::Response& res) {
  std::string peer;
  int port = 0;
  if (t_request) t_request->connection->get_remote_ip_and_port(peer, port);
  const auto took = t_request ? Clock::now() - t_request->connection->request_started() : Clock::duration::zero();
  access_log_write({.peer = peer,
                    .method = req.method,
                    .target = req.target,
                    .status = res.status,
                    .bytes = res.body.size(),
                    .took = took,
                    .request_id = t_request ? std::string_view(t_request->request_id) : std::string_view(),
                    .route_end = t_request ? std::string_view(t_request->route_end) : std::string_view(),
                    .health = t_request && is_health_route(t_request->route)});
  ServerMetrics::instance().count_request(t_request ? t_request->route : std::string(), res.status,
                                          res.get_header_value("Content-Encoding"), res.body.size());
}
