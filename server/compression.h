// Compression of route answers: which coding a client accepts (Accept-Encoding with its
// q-values), which answers are worth compressing (text types above a small size, never
// ranges, answers a route compressed itself or marked "no-transform"), and the gzip and
// brotli encoders at the fast settings this server uses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

enum class ContentCoding { Identity, Gzip, Brotli };

struct CompressionSettings {
  bool enabled = true;                              // SERVER_COMPRESSION=off turns it off
  ContentCoding preferred = ContentCoding::Brotli;  // SERVER_COMPRESSION=gzip|br
  bool gzip = true;                                 // offered at all
  bool brotli = true;
  int gzip_level = 1;  // SERVER_COMPRESSION_LEVEL for gzip (1-9)
  // Over a 436 KB home page (bench/compression_levels): gzip 1 gave 56 KB in 7.7 ms,
  // brotli 1 46 KB in 2.0 ms, brotli 3 36 KB in 3.0 ms, brotli 4 32 KB in 3.3-5.7 ms.
  // Brotli 3 keeps a compressed page within twice the CPU of a plain one.
  int brotli_quality = 3;       // SERVER_COMPRESSION_LEVEL for br
  std::size_t min_size = 1024;  // smaller answers go out as they are
};

// The token of a coding in Content-Encoding: "gzip", "br", "" for identity.
std::string_view coding_name(ContentCoding coding);

// The coding for a client that sent `accept_encoding` (the header's value, repeated
// headers joined with ","): the offered coding with the highest q-value above 0, the
// preferred one on a tie; identity when the client names none of them (an absent header
// means identity as well, the safe reading).
ContentCoding choose_coding(std::string_view accept_encoding, const CompressionSettings& settings);

// "text/*", JSON, JavaScript, XML and SVG, with or without parameters.
bool is_compressible_type(std::string_view content_type);

// What the server knows about an answer when it decides.
struct AnswerFacts {
  int status = 200;
  std::string_view content_type;
  bool has_content_encoding = false;  // the route compressed it already
  bool has_content_range = false;     // a byte range: the bytes must stay as they are
  bool no_transform = false;          // Cache-Control: no-transform
  std::size_t size = 0;
};

// Whether the answer's bytes would depend on Accept-Encoding (so it takes
// "Vary: Accept-Encoding"), whatever this client accepts.
bool answer_is_compressible(const AnswerFacts& answer, const CompressionSettings& settings);

// The body in `coding`; none when the encoder fails.
std::optional<std::string> compress_body(std::string_view body, ContentCoding coding,
                                         const CompressionSettings& settings);

// Parses SERVER_COMPRESSION ("on", "off", "gzip", "br") and SERVER_COMPRESSION_LEVEL into
// `settings`; returns an error text, empty when the value is good.
std::string apply_compression_mode(CompressionSettings& settings, std::string_view value);
std::string apply_compression_level(CompressionSettings& settings, std::string_view value);
