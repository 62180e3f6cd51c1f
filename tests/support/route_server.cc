/*
 * Starts a server program as a child process on a loopback port and sends HTTP requests to such a
 * port. The RouteServer constructor takes a port from free_port, spawns the child and polls until
 * the port accepts a connection or the child ends. Both the destructor and the timeout path go
 * through stop, which ends and reaps the child. http_request needs only a port number and shares
 * no state with RouteServer.
 */
#include "tests/support/route_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/child_args.h"

namespace quor::test {

namespace {

class Socket {
 public:
  Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

bool accepts(int port) {
  Socket s;
  const sockaddr_in addr = loopback(port);
  return s.fd() >= 0 && ::connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
}

// WNOHANG makes this a poll: waitpid gives 0 while the child runs and its pid once it has ended.
// That answer also reaps the child, so a second call for the same pid gives false and callers must
// act on the first true.
bool exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

// The first port of the kernel's range for outgoing connections (32768 without the file).
int first_outgoing_port() {
  std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range");
  int low = 0;
  // A low end of 20000 or less would leave free_port nothing to draw from, so it gives way to
  // 32768 as well, which makes the ports 20000 to 32767.
  return range >> low && low > 20000 ? low : 32768;
}

}  // namespace

int free_port() {
  // Below the range the kernel hands outgoing connections, so that no connection of a
  // test running beside this one takes the port before the server binds it.
  static const int limit = first_outgoing_port();
  // Seeded once per process, so test programs running side by side are unlikely to try the same
  // ports in the same order.
  static std::mt19937 pick{std::random_device{}()};
  std::uniform_int_distribution<int> ports(20000, limit - 1);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    Socket s;
    const int port = ports(pick);
    sockaddr_in addr = loopback(port);
    // The bind is only a trial: the Socket closes on return, which leaves the port for the server
    // to bind.
    if (s.fd() >= 0 && ::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) return port;
  }
  throw std::runtime_error("free_port: no free loopback port below " + std::to_string(limit));
}

RouteServer::RouteServer(const std::string& server_bin, const std::string& route_dir,
                         const std::vector<std::string>& settings) {
  // The port is chosen before the server binds it, so another program's outgoing
  // connection may take it in between: a server that exits at once gets another port.
  for (int attempt = 1;; ++attempt) {
    port_ = free_port();
    std::vector<std::string> args = {server_bin, "-p", std::to_string(port_), "-e", "SERVER_SCRIPT_DIR=" + route_dir};
    for (const auto& kv : settings) {
      args.push_back("-e");
      args.push_back(kv);
    }
    std::vector<char*> argv = c_array(args);
    if (::posix_spawn(&pid_, server_bin.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
      throw std::runtime_error("cannot start " + server_bin);
    // Each attempt gets its own 10 seconds, but only an early exit leads to another attempt;
    // running out of time throws.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool gone = false;
    // exited is asked first, so once the child has ended, another program listening on the port is
    // not taken for it.
    while (!(gone = exited(pid_)) && !accepts(port_)) {
      if (std::chrono::steady_clock::now() > deadline) {
        // A constructor that throws gets no destructor call, so the child has to be stopped here.
        stop();
        throw std::runtime_error(server_bin + " did not accept connections within 10 s");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!gone) return;
    pid_ = -1;
    // attempt starts at 1, so the fifth early exit throws and no sixth port is tried.
    if (attempt == 5) throw std::runtime_error(server_bin + " exited before accepting connections");
  }
}

RouteServer::~RouteServer() { stop(); }

void RouteServer::stop() {
  // This makes a repeated call harmless and keeps 0 and -1 away from kill, which would signal a
  // whole process group or every process it may reach.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!exited(pid_)) {
    // SIGKILL cannot be caught or ignored, so the wait after it can block without a deadline of
    // its own.
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid_ = -1;
}

std::string HttpResult::header(const std::string& name) const {
  for (const auto& [n, v] : headers) {
    if (n.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < n.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(n[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) return v;
  }
  return {};
}

HttpResult http_request(int port, const std::string& method, const std::string& target,
                        const std::vector<std::pair<std::string, std::string>>& headers, const std::string& body) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(5);
  client.set_read_timeout(30);
  client.set_url_encode(false);  // the target goes out exactly as given
  httplib::Headers hs;
  for (const auto& [n, v] : headers) hs.emplace(n, v);
  httplib::Request req;
  req.method = method;
  req.path = target;
  req.headers = hs;
  req.body = body;
  HttpResult out;
  auto res = client.send(req);
  if (!res) return out;
  out.status = res->status;
  // Repeated header names all survive the copy, but httplib's container does not keep the order in
  // which different names arrived.
  for (const auto& [n, v] : res->headers) out.headers.emplace_back(n, v);
  out.body = res->body;
  return out;
}

}  // namespace quor::test
