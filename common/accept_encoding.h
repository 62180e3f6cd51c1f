// Reading an Accept-Encoding header: the weight a client gives each content coding this
// system can send (gzip, brotli), with the header's q-values.
#pragma once

#include <string_view>

// Weights in thousandths (q=0.5 is 500); -1 where the header does not name the coding.
struct AcceptedCodings {
  int gzip = -1;    // "gzip" or "x-gzip"
  int brotli = -1;  // "br"
  int any = -1;     // "*"

  // The weight of brotli: its own, else that of "*"; -1 when neither is named.
  int brotli_weight() const { return brotli >= 0 ? brotli : any; }
  int gzip_weight() const { return gzip >= 0 ? gzip : any; }
};

// An element with a malformed weight says nothing and is skipped; repeated headers are
// read joined with ",".
AcceptedCodings read_accept_encoding(std::string_view header);
