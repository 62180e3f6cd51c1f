/*
 * Pins the results of the shared text helpers and of the genre line on small inputs. Many cases
 * turn on a size limit that counts a terminating NUL, so the text kept is one byte shorter than
 * the size given. Accented and wide characters are spelled as bytes to show where a cut may fall.
 */
#include "api/core/text.h"

#include <regex>

#include <gtest/gtest.h>

namespace quor::api {

namespace json = quor::json;

TEST(Text, HashUsesItsOwnStartValue) {
  EXPECT_EQ(quor_hash_hex(""), "14650fb0739d0383");
  EXPECT_EQ(quor_hash_hex("abc"), "e16801510db89efd");
  // The same number as the hex text for "" above, checked here as an integer.
  EXPECT_EQ(quor_hash(""), 0x14650FB0739D0383ULL);
}

TEST(Text, Slugify) {
  const struct {
    const char* text;
    std::size_t size;
    const char* want;
  } cases[] = {
      {"Top 10: Sci-Fi!", 64, "top-10-sci-fi"},   {"---", 64, "row"},       {"", 64, "row"}, {"abcdef", 4, "abc"},
      {"caf\xC3\xA9 au lait", 64, "caf-au-lait"}, {"  Lead  ", 64, "lead"}, {"a-b", 3, "a"},  // cut to "a-" first, then
                                                                                              // the trailing "-" goes
  };
  for (const auto& c : cases) EXPECT_EQ(quor_slugify(c.text, c.size), c.want) << c.text;
  EXPECT_EQ(quor_slugify("x", 0), "");
}

TEST(Text, ImdbIds) {
  // Between one and ten digits after "tt"; eleven are refused below, as are capitals and stray
  // spaces.
  for (const char* ok : {"tt1", "tt0123456789"}) EXPECT_TRUE(quor_is_imdb_id(ok)) << ok;
  for (const char* bad : {"tt", "tt12345678901", "TT123", "tt12a", "", "xtt1", "tt1 "})
    EXPECT_FALSE(quor_is_imdb_id(bad)) << bad;
}

TEST(Text, CsvWalk) {
  std::optional<std::string_view> cursor = std::string_view(" a , ,b\r");
  EXPECT_EQ(quor_csv_next(cursor, 64), "a");
  // A blank item comes back as "", so an empty result alone does not mean the end; the cursor
  // being none does.
  EXPECT_EQ(quor_csv_next(cursor, 64), "");
  EXPECT_EQ(quor_csv_next(cursor, 64), "b");
  EXPECT_FALSE(cursor.has_value());
  EXPECT_EQ(quor_csv_next(cursor, 64), "");

  std::optional<std::string_view> cut = std::string_view("abcdef,g");
  EXPECT_EQ(quor_csv_next(cut, 3), "ab");
  // The cursor moves past the whole item, including the part that was cut off.
  EXPECT_EQ(cut, "g");

  // A long name is cut between characters, so the model it goes into stays writable.
  std::optional<std::string_view> names = std::string_view("\xC3\xA9\xC3\xA9\xC3\xA9,b");
  // Four bytes are available, which two characters of two bytes each fill exactly.
  EXPECT_EQ(quor_csv_next(names, 5), "\xC3\xA9\xC3\xA9");
  std::optional<std::string_view> wide = std::string_view("ab\xF0\x9F\x8E\xAC");
  // The last character needs four bytes and only two are left, so it is dropped whole.
  EXPECT_EQ(quor_csv_next(wide, 5), "ab");
}

TEST(Text, GenresFromArrayElseList) {
  auto doc = json::Doc::parse(R"({"a":["Drama",5,""],"empty":[],"two":["Crime","Thriller"]})");
  ASSERT_TRUE(doc);
  const json::Value& r = doc->root();
  // The number and the empty string are passed over, and one usable genre is enough for the list
  // "X" to be ignored.
  EXPECT_EQ(quor_genres_text(&r["a"], "X", 128), "Drama");
  EXPECT_EQ(quor_genres_text(&r["empty"], "Crime, ,Thriller", 128), "Crime, Thriller");
  EXPECT_EQ(quor_genres_text(nullptr, std::nullopt, 128), "");
  // Nine bytes: "Crime, " takes seven, which leaves two for "Th".
  EXPECT_EQ(quor_genres_text(&r["two"], std::nullopt, 10), "Crime, Th") << "an item that does not fit ends the line";
  EXPECT_EQ(quor_genres_text(&r["two"], std::nullopt, 0), "");
  auto accents = json::Doc::parse(R"(["Crime","\u00e9\u00e9\u00e9"])");
  // Eleven bytes: four remain after "Crime, ", room for two of the three accented letters.
  EXPECT_EQ(quor_genres_text(&accents->root(), std::nullopt, 12), "Crime, \xC3\xA9\xC3\xA9");
}

TEST(Text, IsoTimeAndUptime) {
  EXPECT_TRUE(std::regex_match(quor_iso_now(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  EXPECT_EQ(quor_process_uptime(), -1);
}

}  // namespace quor::api
