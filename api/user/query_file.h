// The file a request about playback names: the title id, the episode ("s" and "e", both
// or neither) and the version ("v", an index into the file list; else the file `pick`
// chooses) of a watch query, turned into that file and its fetchable link. What the routes
// that serve parts of a file (its subtitles, its seek previews) start from.
#pragma once

#include <string>
#include <string_view>

#include "api/user/stream.h"
#include "api/user/watch.h"

namespace quor::api {

struct UwQueryFile {
  int status = 200;     // 400 bad query, 404 no file, 502 service or link failure
  std::string code;     // the error answer's code when status is not 200
  std::string message;  // its message
  std::string id;
  int season = -1;
  int episode = -1;
  uw_file file;
  std::string link;
};

UwQueryFile uw_query_file(const UwQuery& query, std::string_view user);

// A whole number from 0 to `most` written in decimal digits; none otherwise.
std::optional<int> uw_query_number(std::string_view text, int most);

}  // namespace quor::api
