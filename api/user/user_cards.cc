/*
 * Looks up the titles of a user's list through one fetch: the constructor joins the distinct ids
 * with commas, and basics and card search that answer. With no ids nothing is fetched, and basics
 * gives null.
 */
#include "api/user/user_cards.h"

#include <algorithm>

#include "api/catalog/cards.h"

namespace quor::api {

UserCards::UserCards(const std::vector<std::string>& ids) {
  std::string joined;
  std::vector<std::string_view> seen;
  for (const std::string& id : ids) {
    if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
    seen.push_back(id);
    if (!joined.empty()) joined += ',';
    joined += id;
  }
  if (!joined.empty()) basics_ = cards_basics(joined);
}

const quor::json::Value* UserCards::basics(std::string_view id) const {
  return basics_ ? cards_find(&basics_->doc.root(), id) : nullptr;
}

quor::json::Value UserCards::card(quor::json::Doc& doc, std::string_view id) const {
  return card_from_basics(doc, basics(id), id, nullptr);
}

void put_value(quor::json::Doc& doc, quor::json::Value& obj, std::string_view name, quor::json::Value&& value) {
  if (!obj.IsObject()) return;
  // A RapidJSON object may hold the same name more than once, so erasing repeats until none is
  // left.
  while (quor::json::erase(obj, name)) {
  }
  quor::json::add(obj, name, std::move(value), doc.alloc());
}

void put_int(quor::json::Doc& doc, quor::json::Value& obj, std::string_view name, std::int64_t value) {
  put_value(doc, obj, name, quor::json::Value(static_cast<int64_t>(value)));
}

}  // namespace quor::api
