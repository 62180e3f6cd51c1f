/*
 * Loads libcurl at run time and fills a table of function pointers from it, at most once per
 * process. Callers get the complete table or null.
 */
#include "api/core/curl_loader.h"

#include <dlfcn.h>

#include <mutex>

namespace quor::api {

namespace {

// F is deduced from the pointer to fill, so the cast yields the signature declared in curl.h.
template <typename F>
bool bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(::dlsym(lib, name));
  return fn != nullptr;
}

const QuorCurl* load() {
  // Never closed: handles of the library may live until the process ends.
  void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  static QuorCurl api{};
  decltype(&curl_global_init) global_init = nullptr;
  const bool ok =
      bind(lib, "curl_global_init", global_init) && bind(lib, "curl_easy_init", api.easy_init) &&
      bind(lib, "curl_easy_setopt", api.easy_setopt) && bind(lib, "curl_easy_perform", api.easy_perform) &&
      bind(lib, "curl_easy_getinfo", api.easy_getinfo) && bind(lib, "curl_easy_cleanup", api.easy_cleanup) &&
      bind(lib, "curl_slist_append", api.slist_append) && bind(lib, "curl_slist_free_all", api.slist_free_all);
  // A missing symbol makes ok false, so global_init is called only once it is bound.
  if (!ok || global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
  return &api;
}

}  // namespace

const QuorCurl* quor_curl() {
  static std::once_flag once;
  static const QuorCurl* api = nullptr;
  // A failed load is remembered too: later calls return null without trying again.
  std::call_once(once, [] { api = load(); });
  return api;
}

}  // namespace quor::api
