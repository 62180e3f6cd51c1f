/*
 * Runs an outside media program as a child process and collects what it prints. A caller looks up
 * the executable, puts the input options after it in one argument vector, and passes that vector
 * to be run. The child's standard output is a pipe, read until end of file, the deadline or the
 * byte bound, whichever comes first. An early return after the start leaves killing and reaping to
 * the destructor of the object that owns the child.
 */
#include "api/user/media_tool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "api/core/config.h"
#include "common/unique_fd.h"

namespace quor::api {

namespace {

// The tool's environment: only what reaching the link may need (the proxy settings), never
// the daemon's own settings and secrets.
std::vector<std::string> tool_environment() {
  std::vector<std::string> env;
  for (const char* name : {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  return env;
}

// The containers a video file comes in. Playlists and other formats that open further
// addresses of their own (hls, dash, concat, ...) are left out: those addresses would not
// pass the host check the link passed.
constexpr const char* kFileFormats = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,flv,ogg,asf,mp3,aac,wav,flac";

// A child process that is killed and reaped when its owner goes away before it ended.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A pid still held here means the child was not reaped. It is killed first, as the wait would
  // otherwise last as long as the child runs.
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
  // Call this once only: it leaves pid_ at -1, which makes the destructor do nothing, but which
  // waitpid would take as any child of this process.
  int wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

// posix_spawn's file actions, destroyed with their owner.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// The result points into `texts`, so those strings must stay alive and unchanged until the spawn;
// the null at the end marks the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (auto& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

std::optional<std::string> media_tool_program(std::string_view name, std::string_view setting) {
  // A setting that names no executable file gives none; PATH is not tried in its place.
  if (auto bin = quor_config(setting)) return ::access(bin->c_str(), X_OK) == 0 ? bin : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // With "/opt/bin::/bin" the empty middle entry, which by convention means the current
    // directory, is skipped and /bin is tried next.
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/" + std::string(name);
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::vector<std::string> media_tool_input(std::string_view link, int seconds) {
  // Options apply to the input named after them, so they must come before -i. The time-out is in
  // microseconds: 45 seconds become 45000000, widened first because an int would overflow above
  // 2147 seconds.
  return {"-protocol_whitelist",
          "http,https,tcp,tls",
          "-format_whitelist",
          kFileFormats,
          "-max_redirects",
          "0",
          "-rw_timeout",
          std::to_string(static_cast<long long>(seconds) * 1000000),
          "-i",
          std::string(link)};
}

std::optional<std::string> media_tool_output(std::vector<std::string> args, int seconds, std::size_t max_bytes) {
  if (args.empty() || seconds <= 0) return std::nullopt;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env = tool_environment();
  std::vector<char*> envp = pointers(env);

  pid_t pid = 0;
  {
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    // The pipe ends are close-on-exec, but the duplicate on descriptor 1 is not, so the child
    // keeps just its standard output.
    posix_spawn_file_actions_adddup2(actions.get(), write_end.get(), 1);
    posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid, args.front().c_str(), actions.get(), nullptr, argv.data(), envp.data()) != 0)
      return std::nullopt;
  }
  Child child(pid);
  // The parent's copy of the write end must go, or the read loop would never see end of file.
  write_end.reset();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::string out;
  char buf[16384];
  while (true) {
    // Recomputed on each pass, so a child that keeps sending small pieces cannot stretch the total
    // time.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;  // the child is killed on the way out
    pollfd p{read_end.get(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Checked after the append, so `out` can pass the bound by at most one buffer before it is
    // dropped.
    if (out.size() > max_bytes) return std::nullopt;
  }
  const int status = child.wait();
  // A child ended by a signal or with a non-zero code may have written half a document, so its
  // output is discarded.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

}  // namespace quor::api
