#include "api/catalog/home_answer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "common/checksum.h"
#include "common/etag.h"

namespace quor::api {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The model's "generated" value, which the builder puts among the first members; empty
// when it is not there.
std::string_view generated_stamp(std::string_view model) {
  constexpr std::string_view key = "\"generated\":\"";
  const auto at = model.substr(0, 512).find(key);
  if (at == std::string_view::npos) return {};
  const auto start = at + key.size();
  const auto end = model.find('"', start);
  return end == std::string_view::npos ? std::string_view() : model.substr(start, end - start);
}

std::string response_head(int status, const HomeValidator& validator) {
  std::string out;
  if (status != 200) out += "Status: " + std::to_string(status) + "\r\n";
  out += "Content-Type: application/json; charset=utf-8\r\n";
  out += "Cache-Control: private, max-age=" + std::to_string(validator.max_age) + "\r\n";
  out += "ETag: " + validator.etag + "\r\n\r\n";
  return out;
}

}  // namespace

HomeAnswer home_with_continue(std::string_view model, const std::optional<std::string>& shelf,
                              std::string_view watchlist) {
  HomeAnswer out;
  std::size_t end = model.size();
  while (end > 0 && is_space(model[end - 1])) --end;
  std::size_t start = 0;
  while (start < end && is_space(model[start])) ++start;
  out.pieces = {model};
  if (!shelf || end - start < 2 || model[start] != '{' || model[end - 1] != '}') return out;

  // Nothing but white space between the braces: an empty object takes no comma.
  std::size_t before = end - 1;
  while (before > start && is_space(model[before - 1])) --before;
  out.shelf_text = (before - 1 == start ? "\"continue\":" : ",\"continue\":") + *shelf;
  if (!watchlist.empty()) out.shelf_text.append(",\"watchlist\":").append(watchlist);
  out.pieces = {model.substr(0, end - 1), out.shelf_text, model.substr(end - 1)};
  return out;
}

void home_mark_stale(HomeAnswer& answer) {
  static constexpr std::string_view STALE = ",\"stale\":true";
  if (answer.pieces.size() != 3 || !answer.shelf_text.starts_with(',')) return;
  answer.pieces.insert(answer.pieces.begin() + 1, STALE);
}

HomeValidator home_validator(std::string_view model, int profile, int cap, const HomeAnswer& answer,
                             long long fresh_for) {
  // The tag follows the content: a model built again with the same content (only its
  // "generated" time differs) keeps its tag, so a caller holding it gets 304.
  const std::string_view stamp = generated_stamp(model);
  const std::size_t cut = stamp.empty() ? model.size() : static_cast<std::size_t>(stamp.data() - model.data());
  const std::uint32_t crc = quor_crc32(model.substr(cut + stamp.size()), quor_crc32(model.substr(0, cut)));
  std::string basis = quor_crc32_hex(crc);
  basis += '|' + std::to_string(model.size()) + '|' + std::to_string(cap) + '|' + std::to_string(profile) + '|';
  basis += answer.shelf_text;
  return {quor_etag("h", basis), std::clamp<long long>(fresh_for, 0, HOME_CLIENT_MAX_AGE)};
}

void home_send_not_modified_and_exit(const HomeValidator& validator) {
  const std::string text = response_head(304, validator);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
  std::exit(0);
}

void home_send_and_exit(const HomeAnswer& answer, const HomeValidator& validator) {
  const std::string head = response_head(200, validator);
  std::vector<iovec> left = {{const_cast<char*>(head.data()), head.size()}};
  for (const std::string_view piece : answer.pieces)
    if (!piece.empty()) left.push_back({const_cast<char*>(piece.data()), piece.size()});
  std::fflush(stdout);
  // A model is larger than a pipe's default 64 KiB: with room for all of it the answer
  // goes out in one write instead of in turns with the reader. Not a pipe: no harm.
  std::size_t total = 0;
  for (const iovec& v : left) total += v.iov_len;
  if (total > 65536) ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(total, 1 << 20)));
  std::size_t first = 0;
  while (first < left.size()) {
    const ssize_t n = ::writev(STDOUT_FILENO, left.data() + first, static_cast<int>(left.size() - first));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (std::size_t done = static_cast<std::size_t>(n); done > 0 && first < left.size();) {
      const std::size_t take = std::min(done, left[first].iov_len);
      left[first].iov_base = static_cast<char*>(left[first].iov_base) + take;
      left[first].iov_len -= take;
      done -= take;
      if (left[first].iov_len == 0) ++first;
    }
  }
  std::exit(0);
}

}  // namespace quor::api
