// The person page: portrait, name, what they are known for, birth and death with the
// place, the biography (a long one folds behind a plain details element), stills, and
// the filmography as a paged poster grid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/sbuf.h"

namespace quor::web {

// Biographies longer than this many bytes show their start and fold the rest.
inline constexpr std::size_t PERSON_BIO_LEAD = 480;

std::string person_api_path(std::string_view id, std::int64_t page);
// The page link of person `id` at `page` (under the site prefix).
std::string person_href(std::string_view id, std::int64_t page);

// The biography cut for the fold: the lead (ending at a space, never inside a character)
// and the rest; the rest is empty for a short text.
std::pair<std::string_view, std::string_view> person_bio_split(std::string_view text);

// `id` is what the visitor asked for; links to other pages keep it.
void quor_person_page(sbuf& sb, const quor::json::Value& model, std::string_view id);

}  // namespace quor::web
