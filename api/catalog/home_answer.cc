#include "api/catalog/home_answer.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "api/core/auth.h"
#include "api/core/hooks.h"
#include "api/core/json.h"
#include "api/core/response.h"

namespace quor::api {

namespace json = quor::json;

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

HomeAnswer home_with_continue(std::string_view model, int profile) {
  HomeAnswer out;
  std::size_t end = model.size();
  while (end > 0 && is_space(model[end - 1])) --end;
  std::size_t start = 0;
  while (start < end && is_space(model[start])) ++start;
  out.pieces = {model};
  if (end - start < 2 || model[start] != '{' || model[end - 1] != '}') return out;

  json::Doc doc;
  const auto shelf = quor_home_continue(&doc, quor_user_id(), profile);
  const auto shelf_text = shelf ? json::write(*shelf) : std::optional<std::string>("[]");
  if (!shelf_text) return out;

  // Nothing but white space between the braces: an empty object takes no comma.
  std::size_t before = end - 1;
  while (before > start && is_space(model[before - 1])) --before;
  out.shelf_text = (before - 1 == start ? "\"continue\":" : ",\"continue\":") + *shelf_text;
  out.pieces = {model.substr(0, end - 1), out.shelf_text, model.substr(end - 1)};
  return out;
}

void home_mark_stale(HomeAnswer& answer) {
  static constexpr std::string_view STALE = ",\"stale\":true";
  if (answer.pieces.size() != 3 || !answer.shelf_text.starts_with(',')) return;
  answer.pieces.insert(answer.pieces.begin() + 1, STALE);
}

void home_send_and_exit(const HomeAnswer& answer) {
  const std::string head = out_begin(200);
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
