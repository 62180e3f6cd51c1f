// JSON documents for both route libraries and the launcher, over RapidJSON.
//
// What callers may rely on: parsed documents keep member order and duplicate member
// names (look-ups take the first), removal keeps the order of the rest, values deep-copy
// between documents, and `json_write` produces compact text with every "/" written as
// "\/", writes a non-finite number as null, and fails on invalid UTF-8 instead of writing
// bad JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

namespace quor::json {

using Value = rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

inline constexpr int NUMBERS_TOO_BIG_MAX = 64;

// One JSON document: the root value and the allocator every value inside it lives in.
// A default-constructed document is empty (root null) and ready to be built.
class Doc {
 public:
  Doc() = default;
  Doc(Doc&&) noexcept = default;
  Doc& operator=(Doc&&) noexcept = default;

  // Parses UTF-8 JSON text; none when the text is not valid JSON or not valid UTF-8. A
  // number too large for a double (1e999) is read as its text, a string, as the quoted
  // forms are ("1e999", "inf"): not finite to every reader (at most
  // NUMBERS_TOO_BIG_MAX of them; a text with more is refused).
  static std::optional<Doc> parse(std::string_view text);

  Value& root() { return doc_; }
  const Value& root() const { return doc_; }
  Allocator& alloc() { return doc_.GetAllocator(); }

  // Makes the root an empty object or array and returns it.
  Value& set_object();
  Value& set_array();

  // Value builders that copy into this document.
  Value str(std::string_view s) { return Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), alloc()); }
  Value copy(const Value& v) { return Value(v, alloc()); }

 private:
  rapidjson::Document doc_;
};

// Whether `text` is one whole UTF-8 JSON text, checked without building a document.
bool valid(std::string_view text);

// The first member called `name` of an object; null when `obj` is not an object or has
// no such member.
const Value* get(const Value& obj, std::string_view name);
Value* get(Value& obj, std::string_view name);

// Like `get`, but a JSON null counts as absent.
const Value* get_present(const Value& obj, std::string_view name);

// The string value of member `name`, when it is a string.
std::optional<std::string_view> get_str(const Value& obj, std::string_view name);

std::string_view as_view(const Value& v);  // v must be a string

// Appends member `name` (a copy of the name) to an object; duplicates are allowed.
void add(Value& obj, std::string_view name, Value&& v, Allocator& a);
void add(Value& obj, std::string_view name, std::string_view s, Allocator& a);

// Removes the first member called `name`, keeping the order of the others.
bool erase(Value& obj, std::string_view name);

// Compact JSON text of a value, "/" escaped as "\/", NaN and infinities as null; none on
// invalid UTF-8.
std::optional<std::string> write(const Value& v);

}  // namespace quor::json
