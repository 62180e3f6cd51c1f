/*
 * Answers a person request from start to end: resolve the text to an id, fetch and parse the
 * record, load data for the page's titles, build the model. The first step that fails ends the
 * request with its own error envelope.
 */
#include "api/catalog/people_answer.h"

#include "api/catalog/basics.h"
#include "api/catalog/people.h"

namespace quor::api {

namespace json = quor::json;

PersonAnswer pp_answer(std::string_view person, int page) {
  if (person.empty()) return answer_error(400, "bad_request", "id is required");
  const auto id = pp_resolve(person);
  if (!id) return answer_error(404, "not_found", "no person found for \"" + std::string(person) + "\"");
  const QuorCacheReply reply = pp_fetch_detail(id->id);
  // Tested before ok(), which would otherwise turn a missing person into a 502.
  if (reply.status == 404) return answer_error(404, "not_found", "no person with the id " + id->id);
  if (!reply.ok())
    return answer_error(502, "upstream", "dpimdb GetPeopleDetail failed (status " + std::to_string(reply.status) + ")");
  const auto record = json::Doc::parse(*reply.body);
  if (!record || !record->root().IsObject())
    return answer_error(502, "upstream", "the person record is not a JSON object");

  const std::string ids = pp_page_ids(record->root(), page, nullptr);
  // An empty page skips both the basics fetch and the availability load.
  const CardsBasics basics = ids.empty() ? CardsBasics{} : cards_basics(ids);
  avail_sets sets;
  if (!ids.empty()) avail_load(&sets);
  PersonAnswer out;
  out.doc = pp_model(record->root(), &basics.doc.root(), page, &sets);
  return out;
}

}  // namespace quor::api
