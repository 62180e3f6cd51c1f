/*
 * Resolves a media track's language tag through one fixed table, then picks a menu label from
 * title, language name, code or number, in that order.
 */
#include "web/ui/track_language.h"

#include <array>
#include <cctype>

namespace quor::web {

namespace {

// An empty other_three marks a language with one three-letter code; German has two, so "deu" and
// "ger" both give "de".
struct Known {
  std::string_view two, three, other_three, name;
};

constexpr std::array<Known, 24> kLanguages = {{
    {"ar", "ara", "", "Arabic"},     {"cs", "ces", "cze", "Czech"},  {"da", "dan", "", "Danish"},
    {"de", "deu", "ger", "German"},  {"el", "ell", "gre", "Greek"},  {"en", "eng", "", "English"},
    {"es", "spa", "", "Spanish"},    {"fi", "fin", "", "Finnish"},   {"fr", "fra", "fre", "French"},
    {"he", "heb", "", "Hebrew"},     {"hi", "hin", "", "Hindi"},     {"hu", "hun", "", "Hungarian"},
    {"it", "ita", "", "Italian"},    {"ja", "jpn", "", "Japanese"},  {"ko", "kor", "", "Korean"},
    {"nl", "nld", "dut", "Dutch"},   {"no", "nor", "", "Norwegian"}, {"pl", "pol", "", "Polish"},
    {"pt", "por", "", "Portuguese"}, {"ru", "rus", "", "Russian"},   {"sv", "swe", "", "Swedish"},
    {"th", "tha", "", "Thai"},       {"tr", "tur", "", "Turkish"},   {"zh", "zho", "chi", "Chinese"},
}};

}  // namespace

TrackLanguage track_language(std::string_view tag) {
  std::string lower;
  // std::tolower is undefined for negative values, so bytes above 127 go through unsigned char
  // first.
  for (const char c : tag.substr(0, 15)) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower.empty() || lower == "und") return {};
  for (const Known& k : kLanguages)
    if (lower == k.two || lower == k.three || (!k.other_three.empty() && lower == k.other_three))
      return {std::string(k.two), std::string(k.name)};
  // A tag outside the table keeps its lower-cased first 15 bytes as the code: "en-US" gives
  // "en-us" and no name.
  return {lower, {}};
}

std::string track_label(std::string_view title, std::string_view tag, std::string_view kind, int index) {
  if (!title.empty()) return std::string(title);
  const TrackLanguage language = track_language(tag);
  if (!language.name.empty()) return language.name;
  if (!language.code.empty()) return language.code;
  // index counts from 0, so kind "Audio" with index 0 reads "Audio 1".
  return std::string(kind) + " " + std::to_string(index + 1);
}

}  // namespace quor::web
