/*
 * Sends one sign-in request with libcurl and gathers the reply in memory. Whatever HTTP status
 * arrives is returned with its body for the caller to judge; nullopt means that setup or the
 * transfer failed.
 */
#include "launcher/signin_http.h"

#include <curl/curl.h>

#include <memory>

#include "launcher/signin.h"

namespace {

// A reply larger than this is no sign-in reply; the transfer is abandoned.
constexpr std::size_t kReplyMax = 16u << 20;

struct EasyCleanup {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct SlistFree {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  // Returning fewer bytes than were offered makes curl abort, so curl_easy_perform() fails and the
  // partial body is dropped.
  if (body->size() + n > kReplyMax) return 0;
  body->append(data, n);
  return n;
}

}  // namespace

std::optional<SigninReply> signin_post(const std::string& url, std::string_view body) {
  // The static makes the global setup run once, even with concurrent callers; a failure is
  // remembered for later calls.
  static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!initialised) return std::nullopt;
  std::unique_ptr<CURL, EasyCleanup> h(curl_easy_init());
  if (!h) return std::nullopt;
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");  // no 100-continue round trip
  std::unique_ptr<curl_slist, SlistFree> header_list(headers);

  SigninReply reply;
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  // curl keeps this pointer without copying, so body must stay unchanged until the transfer ends.
  // The explicit size is needed because a string_view may lack a terminator.
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, header_list.get());
  curl_easy_setopt(c, CURLOPT_USERAGENT, SIGNIN_USER_AGENT);
  // A redirect is not followed, so the credentials are not sent on to another address; the caller
  // sees the 3xx status.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // The usual system limits: a minute to connect, half a minute of silence.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &reply.body);
  if (curl_easy_perform(c) != CURLE_OK) return std::nullopt;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}
