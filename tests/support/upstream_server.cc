/*
 * Runs an httplib server on its own thread and answers from scripts the test can change meanwhile.
 * Each request passes through Impl::handle, which logs it and picks a handler under one mutex,
 * then runs that handler with the mutex released. The test-side methods that touch scripts or the
 * log take the same mutex. Construction returns once the accept loop runs; destruction wakes
 * delayed answers before it stops the server and joins the thread.
 */
#include "tests/support/upstream_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <cctype>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

namespace quor::test {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // tolower is undefined for negative values, so header bytes above 127 need the cast to unsigned
  // char.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The closure keeps the answer and returns a copy on each call, so one script can serve many
// requests.
UpstreamHandler constant(UpstreamAnswer answer) {
  return [answer = std::move(answer)](const UpstreamRequest&) { return answer; };
}

UpstreamRequest record(const httplib::Request& req) {
  UpstreamRequest r;
  r.method = req.method;
  r.target = req.target;
  const auto q = r.target.find('?');
  // "/a?k=1" gives path "/a" and query "k=1"; without a "?", q is npos and substr takes the whole
  // target as the path.
  r.path = r.target.substr(0, q);
  r.query = q == std::string::npos ? "" : r.target.substr(q + 1);
  for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
  r.body = req.body;
  return r;
}

// The key decides what is compared: "/a" matches a request for "/a?k=1", while the key "/a?k=1"
// does not match one for "/a".
bool matches(const UpstreamRequest& r, std::string_view key) {
  return key.find('?') != std::string_view::npos ? r.target == key : r.path == key;
}

}  // namespace

std::string UpstreamRequest::header(std::string_view name) const {
  for (const auto& [n, v] : headers)
    if (same_name(n, name)) return v;
  return {};
}

bool UpstreamRequest::has_header(std::string_view name) const {
  for (const auto& h : headers)
    if (same_name(h.first, name)) return true;
  return false;
}

struct UpstreamServer::Impl {
  struct Counted {
    UpstreamHandler handler;
    int left;
  };
  struct Script {
    std::deque<Counted> counted;
    UpstreamHandler standing;
  };

  httplib::Server server;
  std::thread listener;
  int port = 0;

  // Guards stopping, scripts, fallback and log, which httplib's worker threads share with the
  // test's thread.
  mutable std::mutex mu;
  std::condition_variable stop_cv;
  bool stopping = false;
  std::map<std::string, Script, std::less<>> scripts;
  UpstreamHandler fallback;
  std::vector<UpstreamRequest> log;

  static UpstreamHandler default_answer() { return constant({.status = 404, .body = "{}"}); }

  // The handler for `r`, taking one use of a counted answer. Called under `mu`.
  UpstreamHandler pick(const UpstreamRequest& r) {
    // The whole target goes first, so a script for "/a?k=1" wins over one for "/a". Without a
    // query both keys are equal and the second lookup changes nothing.
    for (const std::string& key : {r.target, r.path}) {
      auto it = scripts.find(key);
      if (it == scripts.end()) continue;
      Script& s = it->second;
      if (!s.counted.empty()) {
        // The handler is copied out first because pop_front destroys the entry. With times 2, left
        // goes from 2 to 1 to 0 and the entry is dropped on the second call.
        UpstreamHandler h = s.counted.front().handler;
        if (--s.counted.front().left <= 0) s.counted.pop_front();
        return h;
      }
      // A key whose counted answers are used up and that has no standing one falls through to the
      // bare path, then to the fallback.
      if (s.standing) return s.standing;
    }
    return fallback;
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    UpstreamRequest r = record(req);
    UpstreamHandler handler;
    {
      // Logging and picking happen under one lock, so concurrent requests use up counted answers
      // in the order they appear in the log.
      std::lock_guard lock(mu);
      log.push_back(r);
      handler = pick(r);
    }
    // With the lock released, a handler may itself call on or count without a deadlock. It can run
    // on several workers at once, so any state it captures needs its own synchronisation.
    const UpstreamAnswer answer = handler(r);
    if (answer.delay.count() > 0) {
      std::unique_lock lock(mu);
      // The wait releases the mutex, so other requests go on. The predicate is tested before
      // sleeping too, so a stop that came earlier is not missed, and a spurious wake does not
      // shorten the delay.
      stop_cv.wait_for(lock, answer.delay, [this] { return stopping; });
    }
    res.status = answer.status;
    std::string content_type = "application/json";
    for (const auto& [name, value] : answer.headers) {
      // set_content sets this header itself, so a scripted value replaces the default there
      // instead of being added as an extra header.
      if (same_name(name, "Content-Type"))
        content_type = value;
      else
        res.set_header(name, value);
    }
    res.set_content(answer.body, content_type);
  }
};

UpstreamServer::UpstreamServer() : impl_(std::make_unique<Impl>()) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that gave up must not end the test process
  Impl& s = *impl_;
  s.fallback = Impl::default_answer();
  // Every connection serves one request, so stopping never waits on an idle keep-alive.
  s.server.set_keep_alive_max_count(1);
  s.server.set_read_timeout(2);
  // A delayed answer holds its worker for the whole delay, so at most 16 requests are handled at a
  // time.
  s.server.new_task_queue = [] { return new httplib::ThreadPool(16); };  // owned by httplib
  // httplib's default socket options include SO_REUSEPORT, which lets another server share
  // a port that is already taken without an error; only SO_REUSEADDR here.
  s.server.set_socket_options([](socket_t sock) {
    const int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  const auto handler = [&s](const httplib::Request& req, httplib::Response& res) { s.handle(req, res); };
  s.server.Get(".*", handler);
  s.server.Post(".*", handler);
  s.server.Put(".*", handler);
  s.server.Patch(".*", handler);
  s.server.Delete(".*", handler);
  s.server.Options(".*", handler);
  s.port = s.server.bind_to_any_port("127.0.0.1");
  // This has to precede the thread's start: destroying a std::thread that is still joinable would
  // end the process.
  if (s.port <= 0) throw std::runtime_error("upstream test server: cannot listen on 127.0.0.1");
  s.listener = std::thread([&s] { s.server.listen_after_bind(); });
  // stop() only works once the accept loop runs; the socket already queues connections.
  while (!s.server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

UpstreamServer::~UpstreamServer() {
  {
    // The flag is set under the mutex so that a worker about to wait cannot miss it. The listener
    // returns only after its workers finish, so without this the join would last as long as the
    // longest delay.
    std::lock_guard lock(impl_->mu);
    impl_->stopping = true;
  }
  impl_->stop_cv.notify_all();
  impl_->server.stop();
  impl_->listener.join();
}

int UpstreamServer::port() const { return impl_->port; }

std::string UpstreamServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void UpstreamServer::on(std::string key, UpstreamAnswer answer, int times) {
  on_call(std::move(key), constant(std::move(answer)), times);
}

void UpstreamServer::on_call(std::string key, UpstreamHandler handler, int times) {
  std::lock_guard lock(impl_->mu);
  // The first use of a key creates its script; later calls queue another counted answer or replace
  // the standing one, and leave the other kind as it is.
  Impl::Script& s = impl_->scripts[std::move(key)];
  if (times > 0)
    s.counted.push_back({std::move(handler), times});
  else
    s.standing = std::move(handler);
}

void UpstreamServer::set_default(UpstreamAnswer answer) {
  std::lock_guard lock(impl_->mu);
  impl_->fallback = constant(std::move(answer));
}

void UpstreamServer::reset() {
  std::lock_guard lock(impl_->mu);
  // A request that has already picked its handler holds its own copy and still answers from the
  // old script.
  impl_->scripts.clear();
  impl_->fallback = Impl::default_answer();
  impl_->log.clear();
}

std::vector<UpstreamRequest> UpstreamServer::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->log;
}

std::size_t UpstreamServer::count(std::string_view key) const {
  std::lock_guard lock(impl_->mu);
  std::size_t n = 0;
  for (const auto& r : impl_->log) n += matches(r, key) ? 1 : 0;
  return n;
}

}  // namespace quor::test
