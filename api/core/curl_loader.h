// libcurl, loaded on demand. Every route process starts per request, and linking libcurl
// (with its 30-odd shared libraries) would make every one of them slower to start, also
// the ones that answer from the cache. So the upstream client reaches libcurl only through
// this table, which dlopen()s "libcurl.so.4" on first use and runs curl_global_init once.
#pragma once

#include <memory>

#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

namespace quor::api {

struct QuorCurl {
  decltype(&curl_easy_init) easy_init;
  decltype(&curl_easy_setopt) easy_setopt;
  decltype(&curl_easy_perform) easy_perform;
  decltype(&curl_easy_getinfo) easy_getinfo;
  decltype(&curl_easy_cleanup) easy_cleanup;
  decltype(&curl_slist_append) slist_append;
  decltype(&curl_slist_free_all) slist_free_all;
};

// The loaded library, or null when it cannot be loaded (then no upstream call can be
// made). The first call loads and initialises it; call it before starting threads that
// talk upstream, as libcurl's global set-up wants. Later calls are cheap.
const QuorCurl* quor_curl();

// Owners of an easy handle and a header list of the loaded library.
struct QuorCurlEasyClose {
  void operator()(CURL* h) const { quor_curl()->easy_cleanup(h); }
};
struct QuorCurlListFree {
  void operator()(curl_slist* l) const { quor_curl()->slist_free_all(l); }
};
using QuorCurlEasy = std::unique_ptr<CURL, QuorCurlEasyClose>;
using QuorCurlList = std::unique_ptr<curl_slist, QuorCurlListFree>;

}  // namespace quor::api
