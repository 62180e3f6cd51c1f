/*
 * Checks the raw bytes of a request in the order they arrive. find_head_end looks for the end of
 * the head, with oversized_head_status deciding when to stop waiting for it; check_request_head
 * then goes through the complete head line by line and settles how the body is framed. A chunked
 * body is followed by ChunkedBody, which keeps its place between calls. Refusals are HTTP status
 * codes for the head and a final state for the body.
 */
#include "server/request_head.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

#include "common/http_text.h"

using quor::iequals;
using quor::trim_ows;

namespace {

// Bounds how long an unfinished chunk-size or trailer line may grow. A line whose CRLF has arrived
// is bounded by max_framing_ instead.
constexpr std::size_t kMaxChunkLine = 4096;

bool is_tchar(unsigned char c) {
  // Explicit ranges do not depend on the locale, as std::isalnum does.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kMarks = "!#$%&'*+-.^_`|~";
  return kMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  // Without this, a line such as ": x" would pass as a field with an empty name.
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!is_tchar(c)) return false;
  }
  return true;
}

// Field values and chunk extensions: visible bytes, spaces, tabs and obs-text; no control
// bytes, so no NUL and no CR or LF of their own.
bool is_field_text(std::string_view s) {
  // The unsigned type matters: where char is signed, an obs-text byte such as 0xc3 would be
  // negative and count as a control byte.
  for (unsigned char c : s) {
    if ((c < 0x20 && c != '\t') || c == 0x7f) return false;
  }
  return true;
}

// Both are views into the head, valid only as long as its bytes are.
struct Field {
  std::string_view name, value;
};

// "Name: value" with the name a token right up to the colon. A line that starts with a
// space or tab (an obs-fold continuation) has no token before its colon and fails too.
std::optional<Field> parse_field_line(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto name = line.substr(0, colon);
  const auto value = line.substr(colon + 1);
  // The name is tested untrimmed, so "Content-Length : 5" fails on the space before its colon.
  if (!is_token(name) || !is_field_text(value)) return std::nullopt;
  return Field{name, trim_ows(value)};
}

// Methods are case-sensitive, so "get" is not known.
bool is_known_method(std::string_view m) {
  constexpr std::array<std::string_view, 7> kMethods = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
  for (auto known : kMethods) {
    if (m == known) return true;
  }
  return false;
}

bool is_target_byte(unsigned char c) { return c > 0x20 && c < 0x7f; }

std::optional<std::size_t> parse_length(std::string_view text) {
  // 18 decimal digits fit a 64-bit size_t, so a longer text is refused before any conversion.
  // from_chars takes no sign for an unsigned type, which rules out "-1" and "+1", and the end
  // check rules out "1, 1".
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Reads the request line into `v`; the status to refuse it with, 0 when it is good.
int check_request_line(std::string_view line, HeadVerdict& v) {
  if (line.size() > kMaxRequestLine) return 414;
  const auto sp1 = line.find(' ');
  const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  // Exactly two spaces are allowed, so a doubled separator or a space inside the target is a 400.
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return 400;
  }
  const auto method = line.substr(0, sp1);
  const auto target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const auto version = line.substr(sp2 + 1);
  if (!is_token(method) || target.empty()) return 400;
  for (unsigned char c : target) {
    if (!is_target_byte(c)) return 400;
  }
  // Stored before the version and method are judged, so a refusal further down still has them to
  // report.
  v.method = method;
  v.target = target;
  // The shape is checked before the number: "HTTP/1.x" is malformed and gets 400, while "HTTP/2.0"
  // is well formed but not served and gets 505.
  if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.' || version[5] < '0' ||
      version[5] > '9' || version[7] < '0' || version[7] > '9') {
    return 400;
  }
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 505;
  // TRACE and CONNECT have no place here; "OPTIONS *" names no route.
  if (!is_known_method(method)) return 400;
  if (target.front() == '/') return 0;
  // The absolute form names its host; it is taken for this server's own host only (the one
  // the Host header names), as the origin form. Anything else would be a proxy request.
  constexpr std::string_view scheme = "http://";
  if (target.size() <= scheme.size() || !iequals(target.substr(0, scheme.size()), scheme)) return 400;
  const auto rest = target.substr(scheme.size());
  // npos is the largest size_t, so min picks whichever mark exists, or npos when the target ends
  // with the host.
  const auto path_at = std::min(rest.find('/'), rest.find('?'));
  v.authority = rest.substr(0, path_at);
  if (v.authority.empty() || v.authority.find('@') != std::string::npos) return 400;
  const auto path = path_at == std::string_view::npos ? std::string_view() : rest.substr(path_at);
  v.target = (path.empty() || path.front() == '?' ? "/" : "") + std::string(path);
  if (v.target.find('#') != std::string::npos) return 400;
  return 0;
}

// Repeats of a list-valued header mean the same as one header with the values joined.
void append_list_value(std::string& joined, std::string_view value) {
  if (!joined.empty()) joined += ", ";
  joined += value;
}

}  // namespace

std::optional<std::size_t> find_head_end(std::string_view received) {
  const auto crlf = received.find("\r\n\r\n");
  const auto lf = received.find("\n\n");
  if (crlf == std::string_view::npos && lf == std::string_view::npos) return std::nullopt;
  // The earlier end wins, so a "\n\n" inside the body does not count. In "GET /
  // HTTP/1.1\r\n\r\nbody\n\n" the CRLF pair is at 14 and the "\n\n" at 22, which gives 18.
  if (lf != std::string_view::npos && (crlf == std::string_view::npos || lf < crlf + 2)) {
    return lf + 2;
  }
  return crlf + 4;
}

int oversized_head_status(std::string_view received, std::size_t max_head) {
  const auto eol = received.find('\n');
  const auto line_length = eol == std::string_view::npos ? received.size() : eol;
  if (line_length > kMaxRequestLine) return 414;
  if (received.size() <= max_head) return 0;
  // Without a newline, all the bytes so far belong to the request line, hence 414.
  return eol == std::string_view::npos ? 414 : 431;
}

HeadVerdict check_request_head(std::string_view head, std::size_t max_body) {
  HeadVerdict v;
  auto refuse = [&v](int status) {
    v.status = status;
    return v;
  };
  // Every line ends in CRLF; a CR or LF on its own anywhere is refused.
  if (!head.ends_with("\r\n\r\n")) {
    const auto eol = head.find('\n');
    if (eol != std::string_view::npos) {
      const auto line = head.substr(0, eol);
      // The returned status is ignored: this call only fills in the method and target before the
      // refusal.
      check_request_line(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line, v);
    }
    return refuse(400);
  }
  // The last header line keeps its own CRLF, so the find in the loop below succeeds for every
  // line, and a head without headers leaves nothing to loop over.
  head.remove_suffix(2);  // the empty line

  auto eol = head.find("\r\n");
  if (const int status = check_request_line(head.substr(0, eol), v); status != 0) {
    return refuse(status);
  }
  const bool http10 = head.substr(0, eol).ends_with("HTTP/1.0");

  // Repeats are counted because even two equal lengths are refused. The values kept are those of
  // the last occurrence.
  int lengths = 0, encodings = 0, hosts = 0;
  std::string_view length_text, host;
  bool chunked = false, expect_continue = false;
  for (auto rest = head.substr(eol + 2); !rest.empty();) {
    eol = rest.find("\r\n");
    const auto line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    const auto field = parse_field_line(line);
    if (!field) return refuse(400);
    if (iequals(field->name, "Content-Length")) {
      ++lengths;
      length_text = field->value;
    } else if (iequals(field->name, "Transfer-Encoding")) {
      ++encodings;
      // The whole value has to match, so "gzip, chunked" does not count as chunked.
      chunked = iequals(field->value, "chunked");
    } else if (iequals(field->name, "Host")) {
      ++hosts;
      host = field->value;
    } else if (iequals(field->name, "Expect")) {
      expect_continue = iequals(field->value, "100-continue");
    } else if (iequals(field->name, "X-Forwarded-For")) {
      append_list_value(v.forwarded_for, field->value);
    } else if (iequals(field->name, "Forwarded")) {
      append_list_value(v.forwarded, field->value);
    }
  }
  if (hosts > 1 || (hosts == 0 && !http10)) return refuse(400);
  // An absolute target has to agree with Host, port included and ignoring case. An HTTP/1.0
  // request without Host therefore cannot use this form.
  if (!v.authority.empty() && (hosts == 0 || !iequals(host, v.authority))) return refuse(400);
  if (encodings > 0) {
    // One framing only, and only "chunked", which HTTP/1.0 does not know.
    if (encodings > 1 || lengths > 0 || !chunked || http10) return refuse(400);
    v.framing = BodyFraming::Chunked;
  } else if (lengths > 0) {
    const auto length = parse_length(length_text);
    if (lengths > 1 || !length) return refuse(400);
    if (*length > max_body) return refuse(413);
    v.content_length = *length;
    // A length of 0 leaves the framing at None, which also clears expect_continue below.
    if (*length > 0) v.framing = BodyFraming::Length;
  }
  v.expect_continue = expect_continue && v.framing != BodyFraming::None;
  return v;
}

// Each turn of the loop consumes one piece of the body and moves to the next stage, or returns
// NeedMore with pos_ still at the start of an unfinished line, which the next call reads again.
// Once a final state is set, further calls return it without reading anything.
ChunkedBody::State ChunkedBody::scan(std::string_view body) {
  while (state_ == State::NeedMore) {
    const auto rest = body.substr(pos_);
    switch (stage_) {
      case Stage::SizeLine: {
        const auto eol = rest.find("\r\n");
        if (eol == std::string_view::npos) {
          return rest.size() > kMaxChunkLine ? fail(State::Bad) : state_;
        }
        const auto line = rest.substr(0, eol);
        std::size_t digits = 0;
        while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
          ++digits;
        }
        // 15 hex digits are 60 bits, so the conversion below cannot overflow a 64-bit size_t and
        // its result needs no check. Leading zeros count as digits.
        if (digits == 0 || digits > 15) return fail(State::Bad);
        const auto ext = trim_ows(line.substr(digits));
        if (!ext.empty() && (ext.front() != ';' || !is_field_text(ext))) return fail(State::Bad);
        std::size_t size = 0;
        std::from_chars(line.data(), line.data() + digits, size, 16);
        pos_ += eol + 2;
        framing_ += eol + 2;
        if (framing_ > max_framing_) return fail(State::TooLarge);
        if (size == 0) {
          stage_ = Stage::Trailer;
        } else {
          // data_ stays within max_data_, so the subtraction cannot wrap. With a limit of 100, a
          // first chunk of "65" (101 bytes) is refused before its data arrives.
          if (size > max_data_ - data_) return fail(State::TooLarge);
          data_ += size;
          left_ = size;
          stage_ = Stage::Data;
        }
        break;
      }
      case Stage::Data: {
        // Takes what has arrived; left_ carries the remainder over to the next call.
        const auto take = std::min(left_, rest.size());
        pos_ += take;
        left_ -= take;
        if (left_ > 0) return state_;
        stage_ = Stage::DataEnd;
        break;
      }
      case Stage::DataEnd:
        // A wrong first byte fails at once, without waiting for a second. A lone CR is left
        // unconsumed and looked at again.
        if (!rest.empty() && rest[0] != '\r') return fail(State::Bad);
        if (rest.size() < 2) return state_;
        if (rest[1] != '\n') return fail(State::Bad);
        pos_ += 2;
        framing_ += 2;
        stage_ = Stage::SizeLine;
        break;
      case Stage::Trailer: {
        const auto eol = rest.find("\r\n");
        if (eol == std::string_view::npos) {
          return rest.size() > kMaxChunkLine ? fail(State::Bad) : state_;
        }
        const auto line = rest.substr(0, eol);
        pos_ += eol + 2;
        framing_ += eol + 2;
        if (framing_ > max_framing_) return fail(State::TooLarge);
        if (line.empty()) {
          stage_ = Stage::Done;
          // pos_ now stands just after the closing empty line, so bytes of a following request are
          // not part of size().
          return state_ = State::Complete;
        }
        // Trailers are checked for form only; their values are not kept.
        if (!parse_field_line(line)) return fail(State::Bad);
        break;
      }
      case Stage::Done: return state_ = State::Complete;
    }
  }
  return state_;
}
