// Bytes and CPU time of the route server's encoders at each setting, over one answer read
// from a file (a saved home page, for instance): the figures behind the default setting.
// Usage: compression_levels FILE
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "server/compression.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: compression_levels FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (body.empty()) {
    std::fprintf(stderr, "compression_levels: %s is empty or unreadable\n", argv[1]);
    return 1;
  }
  std::printf("%zu bytes uncompressed\n%-10s %5s %10s %8s %10s\n", body.size(), "coding", "level", "bytes", "ratio",
              "ms/answer");
  for (const ContentCoding coding : {ContentCoding::Gzip, ContentCoding::Brotli}) {
    for (int level = 1; level <= 9; ++level) {
      CompressionSettings settings;
      settings.gzip_level = settings.brotli_quality = level;
      std::size_t size = 0;
      int runs = 0;
      const auto start = std::chrono::steady_clock::now();
      auto spent = std::chrono::steady_clock::duration::zero();
      while (runs < 5 || (spent < std::chrono::milliseconds(300) && runs < 200)) {
        size = compress_body(body, coding, settings).value_or("").size();
        ++runs;
        spent = std::chrono::steady_clock::now() - start;
      }
      const double ms = std::chrono::duration<double, std::milli>(spent).count() / runs;
      std::printf("%-10s %5d %10zu %7.1f%% %10.2f\n", coding == ContentCoding::Gzip ? "gzip" : "br", level, size,
                  100.0 * static_cast<double>(size) / static_cast<double>(body.size()), ms);
    }
  }
}
