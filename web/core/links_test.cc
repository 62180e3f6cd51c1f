/*
 * Gives the address helpers ordinary and hostile values and compares the exact text that comes
 * back. The prefix, link and origin tests first put request headers into a WebEnv, because those
 * functions read the environment at each call; the picture tests need none, as quor_img works from
 * its arguments alone. A refused prefix or picture gives an empty string, while a refused host
 * makes quor_origin try its next source.
 */
#include "web/core/links.h"

#include <gtest/gtest.h>

#include "common/text_codec.h"
#include "tests/support/web_env.h"

namespace quor::web {

TEST(WebLinks, ForwardedPrefixIsValidated) {
  // Trailing slashes are stripped only after the checks, so "/site///" gives "/site" while "///"
  // already fails for beginning with "//".
  const std::pair<const char*, const char*> cases[] = {
      {"/site///", "/site"}, {"/media/", "/media"}, {"/a/../b", ""},        {"//x", ""}, {"/a b", ""}, {"media", ""},
      {"///", ""},           {"/a.b", ""},          {"/ok-1_2", "/ok-1_2"},
  };
  // quor_prefix remembers its last header and result, so running the cases in one process also
  // shows that a changed header is worked out anew.
  for (const auto& [header, prefix] : cases) {
    WebEnv env;
    env.set("HTTP_X_FORWARDED_PREFIX", header);
    EXPECT_EQ(quor_prefix(), prefix) << header;
  }
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/" + std::string(126, 'a'));
  EXPECT_EQ(quor_prefix(), "") << "127 bytes is too long";
}

TEST(WebLinks, LinksGoUnderThePrefix) {
  WebEnv env;
  env.set("HTTP_X_FORWARDED_PREFIX", "/site///");
  EXPECT_EQ(quor_link("/watch?id=tt1375666"), "/site/watch?id=tt1375666");
  EXPECT_EQ(quor_link(""), "/site/");
  EXPECT_EQ(quor_link("https://example.org/x"), "https://example.org/x");
  EXPECT_EQ(quor_link("//cdn.example.org/x"), "//cdn.example.org/x");
  // "/site" and the 701-byte path make 706 bytes, cut to 511.
  EXPECT_EQ(quor_link("/" + std::string(700, 'p')).size(), 511u);
}

TEST(WebLinks, OriginSources) {
  {
    WebEnv env;
    env.set("HTTP_X_FORWARDED_PREFIX", "/media").set("HTTP_X_FORWARDED_HOST", "tv.example.org:8443");
    env.set("QUOR_SITE_URL", "https://configured.example");
    EXPECT_EQ(quor_origin(), "https://tv.example.org:8443");
  }
  {
    // The route server passes X-Forwarded-Host on from trusted proxies only: with or without
    // a prefix it names the site, port included, over QUOR_SITE_URL and Host.
    WebEnv env;
    env.set("HTTP_X_FORWARDED_HOST", "tv.example.org:8443").set("QUOR_SITE_URL", "https://configured.example");
    env.set("HTTP_HOST", "127.0.0.1:8154");
    EXPECT_EQ(quor_origin(), "https://tv.example.org:8443");
    env.set("HTTP_X_FORWARDED_PROTO", "http");
    EXPECT_EQ(quor_origin(), "http://tv.example.org:8443");
    // The comma and the space are outside the bytes a forwarded host may hold, so QUOR_SITE_URL
    // answers, ahead of Host.
    env.set("HTTP_X_FORWARDED_HOST", "a.example, b.example");
    EXPECT_EQ(quor_origin(), "https://configured.example") << "a list of hosts names no one host";
  }
  {
    WebEnv env;
    env.set("HTTP_HOST", "192.168.1.5:8154").set("HTTP_X_FORWARDED_PROTO", "https");
    EXPECT_EQ(quor_origin(), "https://192.168.1.5:8154");
    // The value is compared byte for byte: capitals do not count as "https", and a plain Host then
    // gets http.
    env.set("HTTP_X_FORWARDED_PROTO", "HTTPS");
    EXPECT_EQ(quor_origin(), "http://192.168.1.5:8154");
    env.set("HTTP_HOST", "evil\"host");
    EXPECT_EQ(quor_origin(), "");
  }
}

TEST(WebLinks, ImageSizes) {
  const std::string url = "https://image.tmdb.org/t/p/original/abc.jpg";
  EXPECT_EQ(quor_img(url, "w300"), "https://image.tmdb.org/t/p/w300/abc.jpg");
  EXPECT_EQ(quor_img(url, "original"), url);
  EXPECT_EQ(quor_img(url, ""), url);
  EXPECT_EQ(quor_img("https://example.org/poster.jpg", "w342"), "https://example.org/poster.jpg");
  EXPECT_EQ(quor_img("", "w342"), "");
  // Schemes must match from the first byte, so a leading space or capitals fail; "/\" fails
  // because browsers read it as "//", which leads to another host.
  for (const char* hostile : {"javascript:alert(1)", "data:image/svg+xml,<svg onload=x>", "JAVASCRIPT:x",
                              "//evil/p.jpg", "/\\evil/p.jpg", " https://x/y.jpg", "p.jpg"})
    EXPECT_EQ(quor_img(hostile, "w342"), "") << hostile;
  EXPECT_EQ(quor_img("http://127.0.0.1:8155/t/p/original/p.svg", "w342"), "http://127.0.0.1:8155/t/p/w342/p.svg");
  EXPECT_EQ(quor_img("/local/bg.jpg", "w1280"), "/local/bg.jpg") << "a path of this site";
  // The size marker starts at byte 1010, and 1010 + 32 is over 1024, so the address comes back
  // without a rewrite.
  const std::string long_url = "https://x/" + std::string(1000, 'a') + "/t/p/original/b.jpg";
  EXPECT_EQ(quor_img(long_url, "w342"), long_url);
}

TEST(WebLinks, DataPicturesOfRasterTypesWithTheirSignature) {
  const std::string png = "data:image/png;base64," + base64_encode("\x89PNG\r\n\x1A\n....IHDR");
  const std::string jpeg = "data:image/jpeg;base64," + base64_encode("\xFF\xD8\xFF\xE0..JFIF");
  const std::string gif = "data:image/gif;base64," + base64_encode("GIF89a....");
  // The length is given because the NUL bytes would otherwise end the text before "WEBP" at byte
  // 8.
  const std::string webp = "data:image/webp;base64," + base64_encode(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16));
  for (const std::string& good : {png, jpeg, gif, webp}) EXPECT_EQ(quor_img(good, "w500"), good) << good;

  const std::string not_png = "data:image/png;base64," + base64_encode("GIF89a....");
  const std::string svg = "data:image/svg+xml;base64," + base64_encode("<svg onload=x>");
  // Dropping three characters removes both "=" and one letter, so the padding check is passed by
  // and the decoder has to refuse the "!".
  const std::string cut = png.substr(0, png.size() - 3) + "!";
  // Eight characters are a whole number of groups, but the text from the "=" on is four long, more
  // than the two padding allows.
  const std::string inner_pad = "data:image/png;base64,iVBO=RAA";
  for (const std::string& bad : {not_png, svg, cut, inner_pad, std::string("data:image/png;base64,"),
                                 std::string("data:image/png,iVBORw0KGgo"), std::string("data:text/html;base64,PGI+")})
    EXPECT_EQ(quor_img(bad, "w500"), "") << bad;
}

}  // namespace quor::web
