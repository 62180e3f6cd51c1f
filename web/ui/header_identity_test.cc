/*
 * Checks which profile the header shows, the colour of its letter, and the label and tag used
 * without a profile. The first two tests call pure functions on literal input. The last one goes
 * through the environment and a real identity file in a temporary directory, rewriting the file
 * between cases to show that the label is read anew on each call.
 */
#include "web/ui/header_identity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "tests/support/temp_dir.h"
#include "tests/support/web_env.h"

namespace quor::web {

// The rows cover a match by id rather than by position, an id given as text, and the ways to end
// with no identity; an absent name means that none is expected.
TEST(HeaderIdentity, TheActiveProfileOfTheAccountModel) {
  struct Case {
    const char* model;
    std::optional<std::string> name;
    std::string picture;
  } cases[] = {
      {R"({"profile":10,"profiles":[{"id":0,"name":"Main"},{"id":10,"name":"Family","poster":"https://i/f.jpg"}]})",
       "Family", "https://i/f.jpg"},
      {R"({"profile":0,"profiles":[{"id":0,"name":"Main"},{"id":10,"name":"Family"}]})", "Main", ""},
      {R"({"profile":"1","profiles":[{"id":1,"name":"Kids"}]})", "Kids", ""},
      {R"({"profile":7,"profiles":[{"id":0,"name":"Main"}]})", std::nullopt, ""},  // not among them
      {R"({"profile":0,"profiles":[{"id":0,"name":""}]})", std::nullopt, ""},      // no name to show
      {R"({"profile":0,"profiles":[]})", std::nullopt, ""},
      {R"({"profiles":[{"id":0,"name":"Main"}]})", std::nullopt, ""},  // no active profile named
      {R"([{"id":0,"name":"Main"}])", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto doc = quor::json::Doc::parse(c.model);
    ASSERT_TRUE(doc) << c.model;
    const auto who = quor_identity_from_account(doc->root());
    EXPECT_EQ(who ? std::optional<std::string>(who->name) : std::nullopt, c.name) << c.model;
    // The picture can be compared only when an identity came back.
    if (who) {
      EXPECT_EQ(who->picture, c.picture) << c.model;
    }
  }
  // 300 letters go in and 255 must come out, the limit quor_identity_from_account cuts names to.
  const auto long_name =
      quor::json::Doc::parse(R"({"profile":0,"profiles":[{"id":0,"name":")" + std::string(300, 'x') + R"("}]})");
  EXPECT_EQ(quor_identity_from_account(long_name->root())->name.size(), 255u);
}

TEST(HeaderIdentity, EachProfileLetterHasItsOwnColour) {
  std::set<std::string_view> seen;
  for (int profile = 0; profile < 8; ++profile) seen.insert(quor_avatar_colour(profile));
  EXPECT_EQ(seen.size(), 8u);
  // Colours repeat after eight: 8 and 64 both leave remainder 0. A negative number takes the first
  // colour without the modulo, which would give a negative index.
  EXPECT_EQ(quor_avatar_colour(8), quor_avatar_colour(0));
  EXPECT_EQ(quor_avatar_colour(-1), quor_avatar_colour(0));
  EXPECT_EQ(quor_avatar_colour(64), quor_avatar_colour(0));
  // White 12 px text on each: at least 4.5:1.
  const auto luminance = [](std::string_view hex) {
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    for (int i = 0; i < 3; ++i) {
      // Two hex digits per channel, after the "#": in "#0b6bcb" the red is "0b", which is 11, or
      // about 0.043 of full.
      const double c = std::stoi(std::string(hex.substr(1 + 2 * i, 2)), nullptr, 16) / 255.0;
      sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
    }
    return sum;
  };
  // White has luminance 1, so the contrast is (1 + 0.05) / (L + 0.05). To reach 4.5, a colour's L
  // may be at most about 0.183.
  for (std::string_view colour : seen) EXPECT_GE(1.05 / (luminance(colour) + 0.05), 4.5) << colour;
}

// Without a profile the chip shows the owner's label, and a kept page's tag must follow it:
// signing in to DRAVE+ as someone else rewrites the identity file the label comes from.
TEST(HeaderIdentity, WithoutAProfileTheTagFollowsTheOwnersLabel) {
  quor::test::TempDir data("header-identity");
  WebEnv env;
  // Password mode makes quor_owner_label read identity.json from this directory; in other modes it
  // would use the e-mail of the user instead.
  env.set("QUOR_AUTH", "password").set("QUOR_PASSWORD", "pw").set("QUOR_DATA_DIR", data.path());
  struct Case {
    std::optional<std::string> file;  // identity.json; none: no file
    std::string label;
  } cases[] = {
      {R"({"userId":"u1","email":"ann@example.org","name":"Ann"})", "Ann"},
      {R"({"userId":"u2","email":"bob@example.org","name":"Bob"})", "Bob"},
      {R"({"userId":"u2","email":"bob@example.org"})", "bob@example.org"},
      {R"({"userId":"u3"})", "Owner"},
      {std::nullopt, "Owner"},
  };
  std::set<std::string> signatures;
  for (const Case& c : cases) {
    const std::string path = data.path() + "/identity.json";
    // Without this the last case, which has no file, would still read the one before it.
    std::remove(path.c_str());
    // The stream is a temporary, so the file is written and closed by the end of this statement,
    // before the label is read.
    if (c.file) std::ofstream(path) << *c.file;
    EXPECT_EQ(quor_owner_label(), c.label) << c.file.value_or("no file");
    const std::string signature = quor_header_identity_signature();
    EXPECT_NE(signature.find(c.label), std::string::npos) << signature;
    signatures.insert(signature);
  }
  // Five cases give four labels, as a file without name and e-mail and no file at all both show
  // "Owner".
  EXPECT_EQ(signatures.size(), 4u);  // one per label shown
}

}  // namespace quor::web
