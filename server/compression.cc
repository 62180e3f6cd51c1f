/*
 * Decides whether and how an answer is compressed, and compresses it. The settings are changed
 * from text by apply_compression_mode and apply_compression_level; answer_is_compressible looks at
 * the answer, choose_coding at what the client accepts, and compress_body encodes the complete
 * body in one go. No state is kept here between calls, so the settings object is what ties these
 * functions together.
 */
#include "server/compression.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>

#include "common/accept_encoding.h"
#include "common/brotli_encode.h"
#include "common/http_text.h"

using quor::iequals;
using quor::trim_ows;

namespace {

bool istarts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && iequals(text.substr(0, prefix.size()), prefix);
}

std::optional<std::string> gzip(std::string_view body, int level) {
  z_stream stream{};
  // 15 window bits + 16: a gzip wrapper rather than zlib's own.
  if (deflateInit2(&stream, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound gives an upper limit for the output, so one deflate call with Z_FINISH is enough;
  // the string is cut to the real length afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(body.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  stream.avail_in = static_cast<uInt>(body.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&stream, Z_FINISH);
  const auto written = stream.total_out;
  deflateEnd(&stream);
  if (rc != Z_STREAM_END) return std::nullopt;
  out.resize(written);
  return out;
}

// Takes the whole text or nothing: 7x, +7, an empty text and a number too large for int all give
// none.
std::optional<int> parse_int(std::string_view text) {
  int value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::string_view coding_name(ContentCoding coding) {
  switch (coding) {
    case ContentCoding::Gzip: return "gzip";
    case ContentCoding::Brotli: return "br";
    case ContentCoding::Identity: break;
  }
  return "";
}

ContentCoding choose_coding(std::string_view accept_encoding, const CompressionSettings& settings) {
  if (!settings.enabled) return ContentCoding::Identity;
  const AcceptedCodings offered = read_accept_encoding(accept_encoding);
  // A coding turned off in the settings gets -1 and so loses to a positive weight.
  const int gzip_q = settings.gzip ? offered.gzip_weight() : -1;
  const int brotli_q = settings.brotli ? offered.brotli_weight() : -1;
  if (gzip_q <= 0 && brotli_q <= 0) return ContentCoding::Identity;
  // Both weights are above 0 here, so both codings are turned on and accepted, and the settings
  // decide.
  if (gzip_q == brotli_q) return settings.preferred;
  return gzip_q > brotli_q ? ContentCoding::Gzip : ContentCoding::Brotli;
}

bool is_compressible_type(std::string_view content_type) {
  // Parameters are cut off first: "text/html; charset=utf-8" is judged as text/html.
  const std::string_view type = trim_ows(content_type.substr(0, content_type.find(';')));
  // An event stream is sent bit by bit, while compress_body needs the whole body.
  if (istarts_with(type, "text/")) return !iequals(type, "text/event-stream");
  for (const std::string_view known : {"application/json", "application/javascript", "application/xml",
                                       "application/xhtml+xml", "application/manifest+json", "image/svg+xml"}) {
    if (iequals(type, known)) return true;
  }
  return false;
}

bool answer_is_compressible(const AnswerFacts& answer, const CompressionSettings& settings) {
  // 204 and 304 carry no body, and a 206 holds a byte range that would no longer match its
  // Content-Range once compressed.
  return settings.enabled && answer.status != 204 && answer.status != 206 && answer.status != 304 &&
         !answer.has_content_encoding && !answer.has_content_range && !answer.no_transform &&
         answer.size >= settings.min_size && is_compressible_type(answer.content_type);
}

std::optional<std::string> compress_body(std::string_view body, ContentCoding coding,
                                         const CompressionSettings& settings) {
  switch (coding) {
    case ContentCoding::Gzip: return gzip(body, settings.gzip_level);
    case ContentCoding::Brotli: return brotli_encode(body, settings.brotli_quality);
    case ContentCoding::Identity: break;
  }
  // Identity yields a copy, so none means that an encoder failed.
  return std::string(body);
}

std::string apply_compression_mode(CompressionSettings& settings, std::string_view value) {
  if (value == "on") {
    // Leaves preferred as it was, since either coding may now be chosen.
    settings.enabled = settings.gzip = settings.brotli = true;
  } else if (value == "off") {
    settings.enabled = false;
  } else if (value == "gzip") {
    settings.enabled = settings.gzip = true;
    settings.brotli = false;
    settings.preferred = ContentCoding::Gzip;
  } else if (value == "br") {
    settings.enabled = settings.brotli = true;
    settings.gzip = false;
    settings.preferred = ContentCoding::Brotli;
  } else {
    return "SERVER_COMPRESSION must be on, off, gzip or br";
  }
  return {};
}

std::string apply_compression_level(CompressionSettings& settings, std::string_view value) {
  // Checked before anything is written, so a refused value leaves the settings unchanged. One
  // number serves both codings: 6 sets gzip level 6 and brotli quality 6.
  const auto level = parse_int(value);
  if (!level || *level < 1 || *level > 9) return "SERVER_COMPRESSION_LEVEL must be a number from 1 to 9";
  settings.gzip_level = *level;
  settings.brotli_quality = *level;
  return {};
}
