// What happens around every request: added latency and forced answers before routing, the
// request log and the access log after the answer; and the JSON error answers.
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>

#include "common/utc_time.h"
#include "demo/demo.h"
#include "demo/json_out.h"

namespace demo {

namespace {

using Clock = std::chrono::steady_clock;

// A request is handled on one worker thread from routing to logging.
thread_local std::optional<Clock::time_point> t_started;
thread_local bool t_forced = false;

bool is_control(const httplib::Request& req) { return req.path.starts_with("/_demo/"); }

std::string utc_now_millis() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
  return quor::iso_utc(seconds, fraction);
}

// `2025-05-01T12:00:00.000Z 127.0.0.1 "GET /api/AAA/GetHomePage?..." 200 84211 1.3ms`, one
// write per line so that lines of different workers never mix.
void access_line(const httplib::Request& req, const httplib::Response& res, double ms) {
  std::string target;
  for (const char c : req.target.substr(0, 2000)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '"' || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      target += hex;
    } else {
      target += c;
    }
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, "\" %d %zu %.1fms%s\n", res.status, res.body.size(), ms, t_forced ? " forced" : "");
  const std::string line = utc_now_millis() + " " + req.remote_addr + " \"" + req.method + " " + target + tail;
  [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, line.data(), line.size());
}

}  // namespace

void answer(httplib::Response& res, int status, std::string body, const char* type) {
  res.status = status;
  res.set_content(std::move(body), type);
}

void answer_error(httplib::Response& res, int status, std::string_view message) {
  JsonOut out;
  out.obj().s("message", message).end_obj();
  answer(res, status, out.text());
}

void add_request_hooks(httplib::Server& server, Demo& demo) {
  server.set_pre_routing_handler([&demo](const httplib::Request& req, httplib::Response& res) {
    t_started = Clock::now();
    t_forced = false;
    if (is_control(req)) return httplib::Server::HandlerResponse::Unhandled;
    if (const int ms = demo.control.latency_for(req.path, req.target); ms > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    if (auto forced = demo.control.take_forced(req.method, req.path, req.target)) {
      t_forced = true;
      answer(res, forced->status, std::move(forced->body), forced->content_type.c_str());
      return httplib::Server::HandlerResponse::Handled;
    }
    if (demo.chaos) {
      const ChaosCall call = demo.chaos->decide(req.method, req.path, req.target);
      if (call == ChaosCall::slow) std::this_thread::sleep_for(std::chrono::milliseconds(kChaosSlowMs));
      if (call == ChaosCall::fail) {
        t_forced = true;
        answer_error(res, 503, "the service failed this call");
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // The request log is written before the answer leaves, so a client that asks for the
  // log right after an answer finds the request in it.
  server.set_post_routing_handler([&demo](const httplib::Request& req, httplib::Response& res) {
    if (is_control(req)) return;
    if (demo.chaos && !t_forced && res.status == 200 && chaos_reshapes(req.path)) {
      res.set_content(chaos_reply(demo.chaos->seed(), req.target, res.body), "application/json");
      // The length of the answer as first written is already among the headers.
      res.headers.erase("Content-Length");
      res.set_header("Content-Length", std::to_string(res.body.size()));
    }
    LogEntry e;
    e.time = utc_now_millis();
    e.method = req.method;
    e.target = req.target;
    e.status = res.status;
    e.ms = t_started ? std::chrono::duration<double, std::milli>(Clock::now() - *t_started).count() : 0.0;
    e.body = req.body;
    e.forced = t_forced;
    demo.control.record(std::move(e));
  });

  server.set_logger([&demo](const httplib::Request& req, const httplib::Response& res) {
    const double ms = t_started ? std::chrono::duration<double, std::milli>(Clock::now() - *t_started).count() : 0.0;
    if (!demo.options.quiet) access_line(req, res, ms);
    t_started.reset();
    t_forced = false;
  });

  // Paths without an endpoint, and methods an endpoint does not take, answer JSON too.
  server.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    answer_error(res, res.status, res.status == 404 ? "no such endpoint" : "request refused");
    return httplib::Server::HandlerResponse::Handled;
  }));
  server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    answer_error(res, 500, "internal error");
  });
}

}  // namespace demo
