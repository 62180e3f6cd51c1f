// Probing a video file: a stored ffprobe document, ffprobe run on the spot, or name hints.
#include "api/user/probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/file_lock.h"
#include "api/core/upstream.h"
#include "api/user/probe_hosts.h"
#include "api/user/util.h"
#include "common/json.h"
#include "common/unique_fd.h"

namespace quor::api {

namespace {

bool has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// The first executable "ffprobe" on PATH (QUOR_FFPROBE_BIN when set).
std::optional<std::string> ffprobe_program() {
  if (auto bin = quor_config("QUOR_FFPROBE_BIN")) return ::access(bin->c_str(), X_OK) == 0 ? bin : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "/usr/bin:/bin";
  while (true) {
    const auto colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty()) {
      std::string candidate = std::string(dir) + "/ffprobe";
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

// ffprobe's environment: only what reaching the link may need (the proxy settings), never
// the daemon's own settings and secrets.
std::vector<std::string> ffprobe_environment() {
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
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      wait();
    }
  }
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

}  // namespace

void hint_codec(std::string_view name, uw_probe& probe) {
  if (has(name, "x265") || has(name, "h265") || has(name, "HEVC") || has(name, "hevc") || has(name, "10bit"))
    probe.video = "hevc";
  else if (has(name, ".av1") || has(name, "AV1") || has(name, "av1"))
    probe.video = "av1";
  else if (has(name, "x264") || has(name, "h264") || has(name, "H264"))
    probe.video = "h264";
  if (probe.container.empty()) {
    if (has(name, ".mp4"))
      probe.container = "mp4";
    else if (has(name, ".mkv"))
      probe.container = "matroska";
    else if (has(name, ".webm"))
      probe.container = "webm";
  }
  if (probe.audio.empty() && has(name, "AC3")) probe.audio = "ac3";
}

bool probe_read(std::string_view document, std::string_view name, uw_probe& probe) {
  probe = {};
  const auto doc = quor::json::Doc::parse(document);
  if (!doc || !doc->root().IsObject()) return false;
  std::string video, audio;
  if (const quor::json::Value* streams = u_jarr(&doc->root(), "streams", "Streams")) {
    for (const auto& s : streams->GetArray()) {
      const std::string_view type = u_jstr(&s, "codec_type", "");
      if (type == "video" && video.empty()) video = u_jstr(&s, "codec_name", "").substr(0, 31);
      if (type == "audio" && audio.empty()) audio = u_jstr(&s, "codec_name", "").substr(0, 31);
    }
  }
  std::string container;
  if (const quor::json::Value* format = quor::json::get_present(doc->root(), "format"); format && format->IsObject()) {
    container = u_jstr(format, "format_name", "").substr(0, 63);
    probe.duration = u_jnum(format, "duration", "", 0);
  }
  if (video.empty()) {
    hint_codec(name, probe);
    return true;
  }
  probe.video = video;
  probe.audio = audio;
  probe.container = container;
  if (probe.audio.empty()) hint_codec(name, probe);
  probe.probed = true;
  return true;
}

bool uw_probe_link_ok(std::string_view link) {
  if (!(link.starts_with("http://") || link.starts_with("https://"))) return false;
  for (const char c : link)
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
  return true;
}

int uw_ffprobe_limit() {
  long long limit = quor_config_int("QUOR_FFPROBE_TIMEOUT", UW_FFPROBE_TIMEOUT_DEFAULT);
  if (limit <= 0) limit = UW_FFPROBE_TIMEOUT_DEFAULT;
  if (const auto left = quor_budget_left_ms()) limit = std::min(limit, *left / 1000);
  return static_cast<int>(limit);
}

std::optional<std::string> uw_ffprobe(std::string_view link, int limit) {
  if (!uw_probe_link_ok(link) || !uw_probe_host_ok(link) || limit <= 0) return std::nullopt;
  const auto program = ffprobe_program();
  if (!program) return std::nullopt;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  UniqueFd read_end(fds[0]), write_end(fds[1]);
  const std::string timeout_us = std::to_string(static_cast<long long>(limit) * 1000000);
  std::vector<std::string> args = {*program,
                                   "-v",
                                   "quiet",
                                   "-protocol_whitelist",
                                   "http,https,tcp,tls",
                                   "-format_whitelist",
                                   kFileFormats,
                                   "-max_redirects",
                                   "0",
                                   "-rw_timeout",
                                   timeout_us,
                                   "-print_format",
                                   "json",
                                   "-show_streams",
                                   "-show_format",
                                   "-i",
                                   std::string(link)};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = ffprobe_environment();
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::nullopt;
  Child child(pid);
  write_end.reset();

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
  std::string out;
  char buf[16384];
  while (true) {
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
    if (out.size() > UW_FFPROBE_OUTPUT_MAX) return std::nullopt;
  }
  const int status = child.wait();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

uw_probe probe_url(std::string_view name, std::string_view link) {
  uw_probe probe;
  if (quor_config_int("QUOR_FFPROBE", 1) == 0) {
    hint_codec(name, probe);
    return probe;
  }
  const std::string path = u_cache_path("wprobe", link);
  auto stored = quor_cache_read(path, quor_config_int("QUOR_PROBE_TTL", 86400));
  const std::string failed = u_cache_path("wprobefail", link);
  const int limit = uw_ffprobe_limit();
  if (!stored && limit > 0 &&
      !quor_cache_fresh(quor_file_age(failed), quor_config_int("QUOR_PROBE_FAIL_TTL", UW_PROBE_FAIL_TTL_DEFAULT))) {
    // Nothing stored: probe the file now and keep the document for the next requests, or
    // remember for a while that this link could not be probed. One probe of a file runs at a
    // time: a request that finds one running waits for its document.
    if (const auto lock = FileLock::take_within(path + ".lock", std::chrono::seconds(limit))) {
      stored = quor_cache_read(path, quor_config_int("QUOR_PROBE_TTL", 86400));
      const bool failed_meanwhile =
          quor_cache_fresh(quor_file_age(failed), quor_config_int("QUOR_PROBE_FAIL_TTL", UW_PROBE_FAIL_TTL_DEFAULT));
      if (!stored && !failed_meanwhile) {
        stored = uw_ffprobe(link, uw_ffprobe_limit());
        quor_write_file_atomic(stored ? path : failed, stored ? *stored : std::string("failed"));
      }
    }
  }
  if (!stored) {
    hint_codec(name, probe);
    return probe;
  }
  if (!probe_read(*stored, name, probe)) probe = {};
  return probe;
}

}  // namespace quor::api
