// JsonOut: compact JSON written straight into a string with RapidJSON's writer, for the
// demo's replies. Chained calls keep record writers short:
//   out.obj().s("title", t.name).i("year", t.year).key("genres").arr()...end_arr().end_obj();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace demo {

// Each call writes to the buffer at once and returns the object for chaining. The writer adds
// commas, colons and escapes; the caller must close what it opens and put a key before each value
// in an object.
class JsonOut {
 public:
  // Doubles are cut, not rounded, after four decimals: 0.123456 is written as 0.1234.
  JsonOut() : writer_(buffer_) { writer_.SetMaxDecimalPlaces(4); }
  // writer_ points at this object's own buffer_, so a copy would write into the wrong one.
  JsonOut(const JsonOut&) = delete;
  JsonOut& operator=(const JsonOut&) = delete;

  JsonOut& obj() {
    writer_.StartObject();
    return *this;
  }
  JsonOut& end_obj() {
    writer_.EndObject();
    return *this;
  }
  JsonOut& arr() {
    writer_.StartArray();
    return *this;
  }
  JsonOut& end_arr() {
    writer_.EndArray();
    return *this;
  }
  JsonOut& key(std::string_view k) {
    writer_.Key(k.data(), size(k));
    return *this;
  }
  JsonOut& str(std::string_view v) {
    writer_.String(v.data(), size(v));
    return *this;
  }
  JsonOut& num(std::int64_t v) {
    writer_.Int64(v);
    return *this;
  }
  JsonOut& real(double v) {
    writer_.Double(v);
    return *this;
  }
  JsonOut& boolean(bool v) {
    writer_.Bool(v);
    return *this;
  }
  JsonOut& null() {
    writer_.Null();
    return *this;
  }
  // Splices JSON text written elsewhere in as one value.
  JsonOut& raw(std::string_view json) {
    // The text is copied in unchecked and must be one complete, valid JSON value.
    writer_.RawValue(json.data(), json.size(), rapidjson::kObjectType);
    return *this;
  }

  JsonOut& s(std::string_view k, std::string_view v) { return key(k).str(v); }
  JsonOut& i(std::string_view k, std::int64_t v) { return key(k).num(v); }
  JsonOut& d(std::string_view k, double v) { return key(k).real(v); }
  JsonOut& b(std::string_view k, bool v) { return key(k).boolean(v); }

  // Returns a copy, complete only once the outermost object or array is closed.
  std::string text() const { return std::string(buffer_.GetString(), buffer_.GetSize()); }

 private:
  static rapidjson::SizeType size(std::string_view v) { return static_cast<rapidjson::SizeType>(v.size()); }

  // Must stay declared before writer_, which is constructed on it.
  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_;
};

}  // namespace demo
