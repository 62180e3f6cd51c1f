/*
 * Pins the exact bytes of the response head, the error envelope and the fallback answer. Most
 * tests compare strings from the building functions; the last one runs the writers themselves and
 * looks at the exit code. Expected heads are put together from out_begin(200), whose own text is
 * fixed by the first test.
 */
#include "api/core/response.h"

#include <gtest/gtest.h>

namespace quor::api {

namespace json = quor::json;

TEST(Response, HeadLeavesOutStatusFor200) {
  EXPECT_EQ(out_begin(200), "Content-Type: application/json; charset=utf-8\r\nCache-Control: no-store\r\n\r\n");
  EXPECT_EQ(out_begin(0), out_begin(200));
  EXPECT_EQ(out_begin(404), "Status: 404\r\n" + out_begin(200));
}

TEST(Response, ErrorEnvelope) {
  EXPECT_EQ(quor_json_err_response(404, "not_found", std::nullopt),
            "Status: 404\r\n" + out_begin(200) + R"({"ok":false,"error":"not_found","message":""})");
  // A missing code becomes "error", and the expected text has the slash escaped as well as the
  // quotes.
  EXPECT_EQ(quor_json_err_response(502, std::nullopt, "up/stream \"down\""),
            "Status: 502\r\n" + out_begin(200) + R"({"ok":false,"error":"error","message":"up\/stream \"down\""})");
}

TEST(Response, UnserialisableDocumentIs500WithTheFallbackNever200) {
  json::Doc doc;
  // The byte C0 is never valid in UTF-8, so the document can be built but not written.
  json::add(doc.set_object(), "t", std::string_view("bad\xC0"), doc.alloc());
  const std::string failed = "Status: 500\r\n" + out_begin(200) + std::string(QUOR_SERIALISE_FAILED);
  // The status asked for makes no difference, not even 404, as the intended answer is lost.
  for (int status : {200, 201, 404}) EXPECT_EQ(quor_json_response(status, &doc.root()), failed) << status;
  EXPECT_EQ(quor_json_response(200, nullptr), failed);
}

TEST(Response, TheErrorEnvelopeNeverGoesOutAsSuccess) {
  json::Doc doc;
  auto& root = doc.set_object();
  root.AddMember("ok", false, doc.alloc());
  json::add(root, "error", "internal", doc.alloc());
  EXPECT_EQ(quor_json_response(200, &root), "Status: 500\r\n" + out_begin(200) + R"({"ok":false,"error":"internal"})");
  EXPECT_EQ(quor_json_response(404, &root), "Status: 404\r\n" + out_begin(200) + R"({"ok":false,"error":"internal"})");
  EXPECT_EQ(quor_answer_status(0, R"({"ok":false})"), 500);
  EXPECT_EQ(quor_answer_status(200, R"({"ok":true})"), 200);
  EXPECT_EQ(quor_answer_status(502, R"({"ok":false})"), 502);
}

TEST(Response, WritersEndTheProcessWithExitZero) {
  json::Doc doc;
  doc.set_object().AddMember("ok", true, doc.alloc());
  // EXPECT_EXIT runs the statement in a child process, so the exit does not end the test program.
  EXPECT_EXIT(quor_json_ok(doc), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(quor_json_err(401, "unauthorized", "no"), ::testing::ExitedWithCode(0), "");
}

}  // namespace quor::api
