// Card records for the user's lists (continue watching, watchlist): one basics fetch for
// all their titles, then a card per title, built from the basics or, when the fetch left a
// title out, from its id alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/catalog/basics.h"
#include "common/json.h"

namespace quor::api {

class UserCards {
 public:
  // Fetches the basics of the distinct ids (none when the list is empty).
  explicit UserCards(const std::vector<std::string>& ids);

  // A new card in `doc` for `id`, with no availability marks.
  quor::json::Value card(quor::json::Doc& doc, std::string_view id) const;
  // The basics object of `id`, or null.
  const quor::json::Value* basics(std::string_view id) const;

 private:
  std::optional<CardsBasics> basics_;
};

// Removes every member called `name`, then appends it with `value`. Nothing happens
// unless `obj` is an object.
void put_value(quor::json::Doc& doc, quor::json::Value& obj, std::string_view name, quor::json::Value&& value);
void put_int(quor::json::Doc& doc, quor::json::Value& obj, std::string_view name, std::int64_t value);

}  // namespace quor::api
