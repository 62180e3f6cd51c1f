/*
 * Checks which answers reach the cache, under which prefix, and how long they are served. The
 * tests store small answers under the prefix "t", read them back, and age the files on disk
 * instead of waiting for them to expire.
 */
#include "api/catalog/answer_cache.h"

#include <gtest/gtest.h>

#include "api/core/cache.h"
#include "tests/support/catalog_fixture.h"

using namespace quor::api;
using quor::test::CatalogTest;
using quor::test::Setting;

namespace {

// The body follows the status: {"ok":true} for 200, {"ok":false} for anything else.
ModelAnswer answer(int status) {
  ModelAnswer a{status, {}};
  a.doc.set_object().AddMember("ok", status == 200, a.doc.alloc());
  return a;
}

}  // namespace

class AnswerCache : public CatalogTest {};

TEST_F(AnswerCache, KeepsOnlyFinalAnswersOf200) {
  EXPECT_EQ(answer_store("t", "ok", answer(200), true), R"({"ok":true})");
  answer_store("t", "warned", answer(200), false);
  answer_store("t", "missing", answer(404), true);
  EXPECT_EQ(answer_cached("t", "ok"), R"({"ok":true})");
  EXPECT_FALSE(answer_cached("t", "warned"));
  EXPECT_FALSE(answer_cached("t", "missing"));
  // 120 + 1 = 121 seconds, just past the default life.
  quor::test::set_age(quor_cache_path("t", "ok"), ANSWER_TTL_DEFAULT + 1);
  EXPECT_FALSE(answer_cached("t", "ok"));
}

TEST_F(AnswerCache, ATtlOfZeroKeepsNothing) {
  Setting off("QUOR_ANSWER_TTL", "0");
  answer_store("t", "k", answer(200), true);
  // The file is looked for directly, because answer_cached gives up at a TTL of 0 before reading
  // and its miss alone would not prove that nothing was written.
  EXPECT_FALSE(quor_read_file(quor_cache_path("t", "k")));
  EXPECT_FALSE(answer_cached("t", "k"));
}

// An answer built while cards were missing says so and is kept apart for a few seconds
// only (QUOR_DEGRADED_TTL), never for the answers' two minutes as if complete.
TEST_F(AnswerCache, ADegradedAnswerSaysSoAndIsKeptForSecondsOnly) {
  ModelAnswer missing = answer(200);
  EXPECT_FALSE(answer_mark_degraded(missing, ""));
  EXPECT_FALSE(answer_degraded(missing));
  EXPECT_TRUE(answer_mark_degraded(missing, "some card details are missing (dpimdb http 503)"));
  EXPECT_TRUE(answer_degraded(missing));
  EXPECT_EQ(answer_store("t", "d", missing, true),
            R"j({"ok":true,"degraded":true,"degradedReason":"some card details are missing (dpimdb http 503)"})j");
  EXPECT_FALSE(quor_read_file(quor_cache_path("t", "d")));  // not among the complete answers
  bool degraded = false;
  EXPECT_TRUE(answer_cached("t", "d", &degraded));
  EXPECT_TRUE(degraded);
  // Degraded texts lie under "t-d"; 5 + 1 = 6 seconds is past their life though far inside the 120
  // of a complete answer.
  quor::test::set_age(quor_cache_path("t-d", "d"), ANSWER_DEGRADED_TTL_DEFAULT + 1);
  EXPECT_FALSE(answer_cached("t", "d"));

  ModelAnswer refused = answer(404);
  EXPECT_FALSE(answer_mark_degraded(refused, "some card details are missing"));
}
