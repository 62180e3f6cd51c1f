// How a request path selects a route executable under the route directory.
//
// "/" (the prefix itself) runs "index", "/a/b" runs "a/b", a path ending in "/" runs that
// folder's "index". Each segment is letters, digits, "-", "_" and non-leading "."; hidden
// names, files without the execute bit, directories and anything whose real path leaves
// the route directory never run. A path with no route runs "_fallback" when there is one.
#pragma once

#include <string>
#include <string_view>

struct RouteMatch {
  enum class Kind {
    Route,     // `executable` is the route to run
    NotFound,  // no route and no _fallback: 404
    BadPath,   // "." or ".." segments, control bytes, not starting with "/": 400
    TooLong,   // a path longer than any route could be: 414
  } kind = Kind::NotFound;
  std::string executable;  // real absolute path of the route to run
  bool fallback = false;   // `executable` is _fallback
};

class RouteDirectory {
 public:
  // `real_dir` is the route directory as an absolute path without symbolic links;
  // `prefix` starts and ends with "/".
  RouteDirectory(std::string real_dir, std::string prefix);

  // `path` is the decoded request path, without the query.
  RouteMatch find(std::string_view path) const;

  // The longest route path (after the prefix) that is looked up at all.
  static constexpr std::size_t kMaxRoutePath = 512;

 private:
  // The real path of the route `relative` names, or empty when it is not one.
  std::string executable(std::string_view relative) const;

  std::string dir_;  // ends with "/"
  std::string prefix_;
};
