// The rule that maps a request path to a route executable, over a small route directory
// beside a file outside it that must never be chosen.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "fuzz/fuzz_input.h"
#include "server/route_path.h"

namespace {

namespace fs = std::filesystem;

class RouteTree {
 public:
  RouteTree() {
    char pattern[] = "/tmp/route-path-fuzz-XXXXXX";
    root_ = mkdtemp(pattern);
    for (const char* route :
         {"routes/index", "routes/a/b", "routes/a/index", "routes/_fallback", "routes/x.y", "outside/secret"}) {
      const auto path = root_ / route;
      fs::create_directories(path.parent_path());
      std::ofstream(path) << "#!/bin/sh\n";
      chmod(path.c_str(), 0755);
    }
    fs::create_symlink("../outside", root_ / "routes/out");
    fs::create_symlink(root_ / "outside/secret", root_ / "routes/link");
    dir_ = fs::canonical(root_ / "routes").string();
  }
  ~RouteTree() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const std::string& dir() const { return dir_; }

 private:
  fs::path root_;
  std::string dir_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const RouteTree tree;
  static const RouteDirectory plain(tree.dir(), "/");
  static const RouteDirectory prefixed(tree.dir(), "/api/");
  const auto path = quor::fuzz::as_text(data, size);
  for (const auto* routes : {&plain, &prefixed}) {
    const auto match = routes->find(path);
    if (match.kind == RouteMatch::Kind::Route && !match.executable.starts_with(tree.dir() + "/")) {
      std::abort();  // a route outside the route directory
    }
  }
  return 0;
}
