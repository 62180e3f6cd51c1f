/*
 * Tests how a query is cleaned, how a page number is read, how ss_find asks upstream and caches
 * the ids, and how ss_answer pages them into cards. The fixture's fake server records its
 * requests, so the tests can tell a cached result from a new one by counting them.
 */
#include "api/catalog/search.h"

#include <gtest/gtest.h>

#include "api/catalog/search_answer.h"
#include "api/core/files.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
namespace json = quor::json;
using quor::test::CatalogTest;
using quor::test::Setting;

TEST(SearchClean, CollapsesWhiteSpaceAndKeepsWholeCharacters) {
  EXPECT_EQ(ss_clean(" \t \n "), "");
  EXPECT_EQ(ss_clean("  the   dark\t knight  "), "the dark knight");
  EXPECT_EQ(ss_clean(std::string(130, 'a')), std::string(120, 'a'));
  EXPECT_EQ(ss_clean("ab\xC3\xA9", 4), "ab");  // the 2-byte character would not fit with the terminator
  EXPECT_EQ(ss_clean("ab\xC3\xA9", 5), "ab\xC3\xA9");
  EXPECT_EQ(ss_clean("abc", 0), "");
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \x7F escape.
  EXPECT_EQ(ss_clean("a\x7F"
                     "b"),
            "a b");
}

TEST(SearchPage, IsBetweenOneAndABillion) {
  EXPECT_EQ(ss_page("3"), 3);
  EXPECT_EQ(ss_page("abc"), 1);
  EXPECT_EQ(ss_page("-2"), 1);
  EXPECT_EQ(ss_page("99999999999"), 1000000000);
}

class SearchFind : public CatalogTest {};

TEST_F(SearchFind, AnEmptyQueryAsksNobody) {
  const SearchResult r = ss_find("");
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(r.empty);
  EXPECT_TRUE(r.ids.empty());
  EXPECT_TRUE(up.requests().empty());
}

TEST_F(SearchFind, EncodesTheQueryAndKeepsDistinctTitleIds) {
  // The reply holds a repeat, an id that is no title and a number; only tt1 and tt3 may reach the
  // result and the cache.
  up.on("/api/IMDbMultiple", {.body = R"(["tt1","nm2","tt1",5,"tt3"])"});
  const SearchResult r = ss_find("a b/c");
  EXPECT_EQ(up.requests().at(0).query, "query=a%20b%2Fc&mode=id");
  EXPECT_EQ(r.ids, (std::vector<std::string>{"tt1", "tt3"}));
  EXPECT_EQ(quor::test::unsealed(ss_cache_path("a b/c")), R"(["tt1","tt3"])");
  const SearchResult again = ss_find("a b/c");
  EXPECT_TRUE(again.from_cache);
  EXPECT_EQ(again.ids, r.ids);
  EXPECT_EQ(up.count("/api/IMDbMultiple"), 1u);
}

TEST_F(SearchFind, KeepsAtMostTheConfiguredNumberOfIds) {
  std::string body = "[";
  for (int i = 1; i <= 400; ++i) body += (i > 1 ? ",\"tt" : "\"tt") + std::to_string(i) + "\"";
  up.on("/api/IMDbMultiple", {.body = body + "]"});
  const SearchResult r = ss_find("many");
  // 400 ids are offered and the first 300 are kept in upstream order, so the last one is tt300.
  ASSERT_EQ(r.ids.size(), 300u);
  EXPECT_EQ(r.ids.back(), "tt300");
}

TEST_F(SearchFind, FailuresAndEmptyResults) {
  // A 400 means that nothing matched. That is a result, so it is cached like any other.
  up.on("/api/IMDbMultiple", {.status = 400});
  const SearchResult none = ss_find("zzz");
  EXPECT_TRUE(none.empty);
  EXPECT_FALSE(none.failed);
  EXPECT_TRUE(ss_find("zzz").from_cache);  // "[]" was stored

  up.on("/api/IMDbMultiple", {.status = 503});
  const SearchResult down = ss_find("down");
  EXPECT_TRUE(down.failed);
  EXPECT_EQ(down.message, "dpimdb search failed (http 503)");
  // A failure leaves no cache file, so the next search for the same words asks upstream again.
  EXPECT_FALSE(quor_read_file(ss_cache_path("down")));

  up.on("/api/IMDbMultiple", {.body = "{}"});
  EXPECT_EQ(ss_find("odd").message, "the search reply is not a JSON array");

  std::string accented;
  for (int i = 0; i < 171; ++i) accented += "\xC3\xA9";  // 342 bytes encode to 1026 characters
  const SearchResult long_one = ss_find(accented);
  EXPECT_TRUE(long_one.failed);
  EXPECT_EQ(long_one.message, "query too long");
  // One request for "zzz", two for "down" and one for "odd" make 4. The second "zzz" came from the
  // cache, and the long query was refused before it was sent.
  EXPECT_EQ(up.count("/api/IMDbMultiple"), 4u);  // the 503 was asked once more
}

TEST_F(SearchFind, AnswerPagesTheCards) {
  quor::test::serve_fake_basics(up);
  std::string body = "[";
  for (int i = 1; i <= 130; ++i) body += (i > 1 ? ",\"tt" : "\"tt") + std::to_string(1000 + i) + "\"";
  up.on("/api/IMDbMultiple", {.body = body + "]"});
  // Page 5 is past the end and becomes the last page, 3. With 60 cards to a page, pages 1 and 2
  // take 120 of the 130 ids, so page 3 has 10 and begins with the 121st, tt1121.
  SearchAnswer a = ss_answer("  star   wars ", 5);
  ASSERT_EQ(a.status, 200);
  const json::Value& r = a.doc.root();
  EXPECT_EQ(json::get_str(r, "query"), "star wars");
  EXPECT_EQ(json::get(r, "page")->GetInt(), 3);
  EXPECT_EQ(json::get(r, "total")->GetInt(), 130);
  const json::Value* cards = json::get(r, "cards");
  ASSERT_EQ(cards->Size(), 10u);
  EXPECT_EQ(json::get_str((*cards)[0], "imDbId"), "tt1121");

  SearchAnswer empty = ss_answer("   ", 1);
  EXPECT_EQ(empty.status, 200);
  EXPECT_EQ(json::get(empty.doc.root(), "total")->GetInt(), 0);
  std::string stars;
  // The limit of 120 counts characters here, so cleaning leaves the stars whole and it is the
  // encoded length that fails. That is the caller's error, 400, while an upstream failure gives
  // 502.
  for (int i = 0; i < 120; ++i) stars += "\xE2\x98\x85";  // 360 bytes, 1080 once encoded
  EXPECT_EQ(ss_answer(stars, 1).status, 400);
  up.on("/api/IMDbMultiple", {.status = 500});
  EXPECT_EQ(ss_answer("fails", 1).status, 502);
}
