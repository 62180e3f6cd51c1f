// Test helper: a request environment for web library tests. Sets variables for one scope,
// reloads the web configuration table from them (and an optional quor.conf text), and
// puts everything back afterwards.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "web/core/config.h"

extern char** environ;

namespace quor::web {

class WebEnv {
 public:
  // Starts from a clean request: no request, gate or configuration variables.
  WebEnv() {
    for (const char* name : {"REQUEST_URI",
                             "QUERY_STRING",
                             "DVQ_QS_IS_RAW",
                             "REQUEST_METHOD",
                             "HTTP_COOKIE",
                             "HTTP_HOST",
                             "HTTP_X_FORWARDED_PREFIX",
                             "HTTP_X_FORWARDED_HOST",
                             "HTTP_X_FORWARDED_PROTO",
                             "HTTP_X_QUOR_PASSWORD",
                             "X_AUTHENTICATED",
                             "X_USER_ID",
                             "X_USER_EMAIL",
                             "QUOR_AUTH",
                             "QUOR_PASSWORD",
                             "QUOR_USER_ID",
                             "QUOR_SITE_URL",
                             "QUOR_API_URL",
                             "QUOR_TIMEOUT",
                             "QUOR_CARD_STYLE",
                             "QUOR_ACCOUNT_URL",
                             "QUOR_LOGOUT_URL",
                             "QUOR_SPECIMEN_SOURCE"})
      env_.unset(name);
    // Files the gate keeps (sign-in throttling, the signed-out list) stay in the test's own
    // directories.
    env_.set("QUOR_CACHE_DIR", dir_.path() + "/cache");
    env_.set("QUOR_DATA_DIR", dir_.path() + "/data");
    reload();
  }
  ~WebEnv() { cfg_load_from(environ, std::nullopt); }

  WebEnv& set(const std::string& name, const std::string& value) {
    env_.set(name, value);
    reload();
    return *this;
  }
  WebEnv& unset(const std::string& name) {
    env_.unset(name);
    reload();
    return *this;
  }
  // The request target: REQUEST_URI and its query as QUERY_STRING.
  WebEnv& request(const std::string& uri) {
    const auto q = uri.find('?');
    env_.set("REQUEST_URI", uri);
    env_.set("QUERY_STRING", q == std::string::npos ? "" : uri.substr(q + 1));
    return *this;
  }
  WebEnv& conf(std::string text) {
    file_ = std::move(text);
    reload();
    return *this;
  }

 private:
  void reload() { cfg_load_from(environ, file_ ? std::optional<std::string_view>(*file_) : std::nullopt); }

  quor::test::TempDir dir_{"quor-web-env"};
  ScopedEnv env_;
  std::optional<std::string> file_;
};

}  // namespace quor::web
