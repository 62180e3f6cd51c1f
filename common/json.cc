#include "common/json.h"

#include <cmath>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace quor::json {

namespace {

rapidjson::SizeType size_of(std::string_view s) { return static_cast<rapidjson::SizeType>(s.size()); }

template <typename V>
V* find_first(V& obj, std::string_view name) {
  if (!obj.IsObject()) return nullptr;
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
    const Value& key = it->name;
    if (std::string_view(key.GetString(), key.GetStringLength()) == name) return &it->value;
  }
  return nullptr;
}

}  // namespace

std::optional<Doc> Doc::parse(std::string_view text) {
  Doc d;
  // Iterative parsing: deeply nested input from outside cannot exhaust the stack.
  constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
  d.doc_.Parse<kFlags>(text.data(), text.size());
  if (!d.doc_.HasParseError()) return d;
  // A number beyond the range of a double (1e999, -1e999, 400 digits) is read as the same
  // text quoted, as a service also sends it: readers take it as not finite, never as a
  // reason to drop the whole reply.
  std::string quoted;
  for (int i = 0; i < NUMBERS_TOO_BIG_MAX && d.doc_.GetParseError() == rapidjson::kParseErrorNumberTooBig; ++i) {
    if (quoted.empty()) quoted.assign(text);
    const std::size_t at = d.doc_.GetErrorOffset();
    std::size_t end = at;
    while (end < quoted.size() && std::string_view("+-0123456789.eE").find(quoted[end]) != std::string_view::npos)
      ++end;
    if (end == at) break;
    quoted.insert(end, 1, '"');
    quoted.insert(at, 1, '"');
    d.doc_.Parse<kFlags>(quoted.data(), quoted.size());
    if (!d.doc_.HasParseError()) return d;
  }
  return std::nullopt;
}

bool valid(std::string_view text) {
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> ignore;
  rapidjson::MemoryStream ms(text.data(), text.size());
  rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> in(ms);
  constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(in, ignore);
  if (result.Code() == rapidjson::kParseErrorNumberTooBig) return Doc::parse(text).has_value();
  return !result.IsError();
}

Value& Doc::set_object() {
  doc_.SetObject();
  return doc_;
}

Value& Doc::set_array() {
  doc_.SetArray();
  return doc_;
}

const Value* get(const Value& obj, std::string_view name) { return find_first(obj, name); }
Value* get(Value& obj, std::string_view name) { return find_first(obj, name); }

const Value* get_present(const Value& obj, std::string_view name) {
  const Value* v = find_first(obj, name);
  return v && !v->IsNull() ? v : nullptr;
}

std::optional<std::string_view> get_str(const Value& obj, std::string_view name) {
  const Value* v = find_first(obj, name);
  if (!v || !v->IsString()) return std::nullopt;
  return as_view(*v);
}

std::string_view as_view(const Value& v) { return std::string_view(v.GetString(), v.GetStringLength()); }

void add(Value& obj, std::string_view name, Value&& v, Allocator& a) {
  obj.AddMember(Value(name.data(), size_of(name), a), v, a);
}

void add(Value& obj, std::string_view name, std::string_view s, Allocator& a) {
  add(obj, name, Value(s.data(), size_of(s), a), a);
}

bool erase(Value& obj, std::string_view name) {
  if (!obj.IsObject()) return false;
  for (auto it = obj.MemberBegin(); it != obj.MemberEnd(); ++it) {
    if (as_view(it->name) == name) {
      obj.EraseMember(it);  // keeps the order, unlike RemoveMember
      return true;
    }
  }
  return false;
}

namespace {

using ValidatingWriter = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>,
                                           rapidjson::CrtAllocator, rapidjson::kWriteValidateEncodingFlag>;

// The writer's handler with one change: a number JSON cannot hold (NaN, an infinity) is
// written as null, so data read from outside never makes a document unwritable.
struct TotalWriter : ValidatingWriter {
  using ValidatingWriter::ValidatingWriter;
  bool Double(double d) { return std::isfinite(d) ? ValidatingWriter::Double(d) : ValidatingWriter::Null(); }
};

}  // namespace

std::optional<std::string> write(const Value& v) {
  rapidjson::StringBuffer out;
  TotalWriter writer(out);
  if (!v.Accept(writer)) return std::nullopt;  // invalid UTF-8
  // In compact output a "/" can only stand inside a string, so escaping every one is exact.
  std::string_view text(out.GetString(), out.GetSize());
  std::string escaped;
  escaped.reserve(text.size() + text.size() / 16 + 16);
  for (std::size_t slash; (slash = text.find('/')) != std::string_view::npos; text.remove_prefix(slash + 1)) {
    escaped.append(text.substr(0, slash));
    escaped.append("\\/");
  }
  escaped.append(text);
  return escaped;
}

}  // namespace quor::json
