// Links: every address the demo hands out (pictures, direct files, marker entries, links
// and streams) starts from the public address given on the command line, so the catalogue
// works behind any host name or port.
#pragma once

#include <string>
#include <string_view>

namespace demo {

struct Links {
  std::string base;         // public address without a trailing "/", e.g. "http://127.0.0.1:8155"
  std::string marker_host;  // host of marker entries, exchanged through the link service

  // "<base>/t/p/<size>/<kind>/<id>.svg"
  std::string image(std::string_view size, std::string_view kind, std::string_view id) const {
    std::string url = base;
    url.append("/t/p/").append(size).append("/").append(kind).append("/").append(id).append(".svg");
    return url;
  }
};

}  // namespace demo
