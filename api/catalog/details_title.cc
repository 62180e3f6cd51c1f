/*
 * Answers one title request from the id to the finished model, leaving at the first step that
 * fails. The cheap checks on the id and on the profile's catalogue come before any fetch, so a
 * refused id costs no upstream call. After that the detail record decides which card basics are
 * needed and which of the two builders runs. Every failure leaves through refuse with no document,
 * so status, code and message are all a caller then has.
 */
#include "api/catalog/details_title.h"

#include <charconv>

#include "api/catalog/avail.h"
#include "api/catalog/basics.h"
#include "api/catalog/details.h"
#include "api/catalog/profile_catalogue.h"
#include "api/catalog/series.h"
#include "api/core/config.h"
#include "api/core/text.h"

namespace quor::api {

namespace {

TitleAnswer refuse(int status, std::string code, std::string message) {
  return TitleAnswer{.status = status, .code = std::move(code), .message = std::move(message), .doc = std::nullopt};
}

// Two or three ASCII letters in either case: "US" and "usa" pass, "419" and "Hant" do not. The
// case is kept as given.
bool region_code(std::string_view text) {
  if (text.size() < 2 || text.size() > 3) return false;
  for (const char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  return true;
}

}  // namespace

int det_season_param(std::optional<std::string_view> text) {
  // Nine characters at most keep the value within 999999999, so it fits an int.
  if (!text || text->empty() || text->size() > 9) return -1;
  int n = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
  // The end check turns away trailing text: "3a" parses as 3 but stops before the "a".
  if (ec != std::errc() || end != text->data() + text->size() || n < 0) return -1;
  return n;
}

std::string det_country() {
  if (auto country = quor_config("QUOR_COUNTRY"); country && region_code(*country)) return *country;
  const std::string language = quor_config("QUOR_LANGUAGE", "en-US");
  // Only the part after the last separator counts: "zh-Hant-TW" gives "TW", while "en" and
  // "es-419" fall through to "US".
  if (const auto dash = language.find_last_of("-_"); dash != std::string::npos) {
    const std::string region = language.substr(dash + 1);
    if (region_code(region)) return region;
  }
  return "US";
}

TitleAnswer det_title(std::string_view id, int season) {
  if (!quor_is_imdb_id(id)) return refuse(400, "bad_request", "id must be an IMDb title id (tt followed by digits)");
  // A Kids profile opens the titles of its own catalogue only (profile_catalogue.h).
  if (!profile_catalogue().allows(id))
    return refuse(404, "not_found", "this profile's catalogue has no title with the id " + std::string(id));

  const QuorCacheReply reply = det_fetch_details(id);
  if (reply.status == 404) return refuse(404, "not_found", "no title with the id " + std::string(id));
  if (!reply.ok())
    return refuse(502, "upstream",
                  "the catalogue service did not give the title (status " + std::to_string(reply.status) + ")");
  // Must live until the model is built, since `record` is picked from its tree.
  const std::optional<json::Doc> details = json::Doc::parse(*reply.body);
  if (!details) return refuse(502, "upstream", "the catalogue service's title reply is not valid JSON");
  const json::Value* record = det_pick(&details->root(), id);
  if (!record) return refuse(404, "not_found", "no title with the id " + std::string(id));

  // The cards' basics always come back as an array, whatever the number of ids.
  const CardsBasics basics = cards_basics(det_card_ids(record));
  avail_sets sets;
  avail_load(&sets);
  const std::string country = det_country();
  TitleAnswer answer;
  // The season reaches the series builder only; for a movie it has no effect.
  answer.doc = det_is_tv(record) ? det_tv_model(record, &basics.doc.root(), country, &sets, season)
                                 : det_model(record, &basics.doc.root(), country, &sets);
  return answer;
}

}  // namespace quor::api
