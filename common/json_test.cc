/*
 * Exercises the JSON layer from parsing to writing: member order and duplicates, nulls, removal,
 * copies between documents, slash escaping, UTF-8 and numbers out of range. Many cases compare the
 * exact text written back, so a change in the writer's format shows up here.
 */
#include "common/json.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

namespace json = quor::json;

namespace {

// A failed parse is recorded but an empty document is returned, so the test carries on instead of
// dereferencing an empty optional.
json::Doc parse_ok(std::string_view text) {
  auto d = json::Doc::parse(text);
  EXPECT_TRUE(d.has_value()) << text;
  return d ? std::move(*d) : json::Doc();
}

}  // namespace

TEST(Json, WritesCompactlyAndKeepsMemberOrder) {
  auto d = parse_ok(R"({ "z": 1, "a": [true, null, 2.5], "m": {"y": "x"} })");
  EXPECT_EQ(json::write(d.root()), R"({"z":1,"a":[true,null,2.5],"m":{"y":"x"}})");
}

TEST(Json, DuplicateNamesAreKeptAndLookupTakesTheFirst) {
  auto d = parse_ok(R"({"k":1,"k":2})");
  ASSERT_NE(json::get(d.root(), "k"), nullptr);
  EXPECT_EQ(json::get(d.root(), "k")->GetInt(), 1);
  EXPECT_EQ(json::write(d.root()), R"({"k":1,"k":2})");
  EXPECT_EQ(json::get(d.root(), "missing"), nullptr);
  EXPECT_EQ(json::get(d.root()["k"], "k"), nullptr) << "a non-object has no members";
}

TEST(Json, NullCountsAsAbsentForGetPresent) {
  auto d = parse_ok(R"({"a":null,"b":"x"})");
  EXPECT_NE(json::get(d.root(), "a"), nullptr);
  EXPECT_EQ(json::get_present(d.root(), "a"), nullptr);
  EXPECT_EQ(json::get_str(d.root(), "b"), "x");
  // The member exists but is not a string, which get_str reports just like a missing one.
  EXPECT_EQ(json::get_str(d.root(), "a"), std::nullopt);
}

TEST(Json, EraseKeepsTheOrderOfTheRest) {
  auto d = parse_ok(R"({"a":1,"b":2,"c":3,"d":4,"b":5})");
  EXPECT_TRUE(json::erase(d.root(), "b"));
  EXPECT_EQ(json::write(d.root()), R"({"a":1,"c":3,"d":4,"b":5})");
  EXPECT_FALSE(json::erase(d.root(), "zz"));
}

TEST(Json, DeepCopyOutlivesTheSource) {
  json::Doc target;
  auto& root = target.set_object();
  {
    auto source = parse_ok(R"({"list":[{"name":"Drama"}],"s":"text"})");
    // The copy allocates from the target; a value still tied to the source's allocator would
    // dangle after the closing brace.
    json::add(root, "copy", target.copy(source.root()), target.alloc());
  }  // source and its allocator are gone
  EXPECT_EQ(json::write(root), R"({"copy":{"list":[{"name":"Drama"}],"s":"text"}})");
}

TEST(Json, SlashesAreEscapedOnlyByTheWriter) {
  json::Doc d;
  auto& root = d.set_object();
  json::add(root, "url", "https://x/a/b", d.alloc());
  EXPECT_EQ(json::write(root), R"({"url":"https:\/\/x\/a\/b"})");
  // Parsing undoes the escaping, so the value survives the round trip unchanged.
  auto back = parse_ok(*json::write(root));
  EXPECT_EQ(json::get_str(back.root(), "url"), "https://x/a/b");
}

TEST(Json, NonAsciiTextStaysUtf8) {
  auto d = parse_ok("{\"t\":\"Am\xC3\xA9lie \\u00e9\"}");
  EXPECT_EQ(json::write(d.root()), "{\"t\":\"Am\xC3\xA9lie \xC3\xA9\"}");
}

TEST(Json, WritingFailsOnInvalidUtf8AndWritesNonFiniteNumbersAsNull) {
  json::Doc d;
  auto& root = d.set_object();
  // The byte FF never occurs in UTF-8. The literal is split because "b" is a hex digit and would
  // otherwise be read as part of the \x escape.
  json::add(root, "bad",
            std::string_view("a\xFF"
                             "b"),
            d.alloc());
  EXPECT_EQ(json::write(root), std::nullopt);

  // A popularity of "nan", "inf" or "1e999" read with strtod must not make a model unwritable.
  for (const char* text : {"nan", "inf", "-inf", "1e999"}) {
    json::Doc n;
    auto& obj = n.set_object();
    // strtod gives NaN or an infinity for each of these texts (1e999 overflows), and the value
    // enters the tree without passing the parser.
    obj.AddMember("popularity", json::Value(std::strtod(text, nullptr)), n.alloc());
    obj.AddMember("votes", json::Value(2.5), n.alloc());
    EXPECT_EQ(json::write(obj), "{\"popularity\":null,\"votes\":2.5}") << text;
  }
}

// A raw number beyond a double's range is read as the quoted forms are, as text that no
// reader takes for a finite number, and the rest of the reply stays readable.
TEST(Json, NumbersTooLargeForADoubleAreReadAsTheirText) {
  const auto doc = json::Doc::parse(R"([{"id":"tt1","rating":1e999,"votes":-1E+400,"n":2},{"id":"tt2","v":0.5}])");
  ASSERT_TRUE(doc);
  EXPECT_EQ(json::write(doc->root()),
            R"([{"id":"tt1","rating":"1e999","votes":"-1E+400","n":2},{"id":"tt2","v":0.5}])");
  // valid meets the too-big error and hands over to Doc::parse, so both give the same verdict.
  EXPECT_TRUE(json::valid(R"({"a":1e999})"));
  // 400 nines are about 1e400, past the double limit of about 1.8e308, with no exponent in the
  // text.
  const std::string digits(400, '9');
  EXPECT_EQ(json::write(json::Doc::parse("[" + digits + "]")->root()), "[\"" + digits + "\"]");
  // Quoting the number gets the parser past it, but the missing brace then fails with a different
  // error, which ends the retries.
  EXPECT_FALSE(json::Doc::parse(R"({"a":1e999)"));  // still cut short
  EXPECT_FALSE(json::valid(R"([1e999,)"));
  std::string many = "[";
  // The loop includes the limit itself, so it writes 65 numbers: after 64 have been quoted, one is
  // still too big.
  for (int i = 0; i <= json::NUMBERS_TOO_BIG_MAX; ++i) many += i ? ",1e999" : "1e999";
  EXPECT_FALSE(json::Doc::parse(many + "]"));
}

TEST(Json, ParseRejectsBadInput) {
  // The text with C3 has a lead byte followed by a quote instead of a continuation byte, so it
  // fails on encoding, not on syntax.
  for (std::string_view text : {"", "{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"\xC3\"", "nul"}) {
    EXPECT_FALSE(json::Doc::parse(text).has_value()) << text;
  }
}

TEST(Json, DeepNestingDoesNotExhaustTheStack) {
  // A parser that recursed per level would need 200000 nested calls here; this passes because
  // Doc::parse asks for iterative parsing.
  std::string deep(200000, '[');
  deep += std::string(200000, ']');
  auto d = json::Doc::parse(deep);
  ASSERT_TRUE(d.has_value());
}
