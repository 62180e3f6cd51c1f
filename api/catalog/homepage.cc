/*
 * Supplies the home page from a fresh cache file, else from the upstream, else from the expired
 * file. homepage_raw picks the source and homepage_doc parses its text; both report a failure
 * through message.
 */
#include "api/catalog/homepage.h"

#include "api/core/cache.h"
#include "api/core/config.h"
#include "api/core/files.h"
#include "api/core/upstream.h"
#include "common/json.h"
#include "common/sealed_file.h"

namespace quor::api {

std::string homepage_upstream_path(int profile) {
  return "/api/AAA/GetHomePage?userId=&profileId=" + std::to_string(profile) +
         "&language=" + quor_config("QUOR_LANGUAGE", "en-US");
}

std::string home_raw_path(int profile) {
  return quor_cache_dir().substr(0, 4000) + "/homepage-" + std::to_string(profile) + ".json";
}

std::optional<std::string> homepage_raw(int profile, std::string& message) {
  const std::string path = home_raw_path(profile);
  int ttl = quor_config_int("QUOR_HOME_RAW_TTL", HOME_RAW_TTL_DEFAULT);
  // A setting of zero or less means the default, not a disabled cache.
  if (ttl < 1) ttl = HOME_RAW_TTL_DEFAULT;
  if (auto cached = quor_cache_read(path, ttl); cached && quor_shape_ok(*cached, QuorShape::object)) return cached;
  QuorHttpReply reply = quor_upstream(homepage_upstream_path(profile));
  // Valid JSON that is not an object, such as [1], is refused before it can be stored, and the
  // kept page is not tried. Text that is not JSON passes on and is left for homepage_doc to
  // report.
  if (reply.ok() && quor::json::valid(*reply.body) && !quor_shape_ok(*reply.body, QuorShape::object)) {
    message = "dpimdb GetHomePage failed (not a home page)";
    return std::nullopt;
  }
  if (!reply.ok()) {
    // Stale if error: the kept page past its freshness stands in while the service fails.
    if (auto kept = quor_read_sealed(path); kept && quor_shape_ok(*kept, QuorShape::object)) return kept;
    message = "dpimdb GetHomePage failed (" + quor_http_failure(reply) + ")";
    return std::nullopt;
  }
  quor_cache_store_reply(path, reply);  // kept only when it is JSON: garbage is asked for again
  // Moved out last, since storing the reply still needs its body.
  return std::move(reply.body);
}

std::optional<quor::json::Doc> homepage_doc(int profile, std::string& message) {
  const auto raw = homepage_raw(profile, message);
  if (!raw) return std::nullopt;
  auto page = quor::json::Doc::parse(*raw);
  if (!page) message = "home page is not valid JSON";
  return page;
}

}  // namespace quor::api
