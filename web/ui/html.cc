/*
 * Appends pieces of HTML to the caller's buffer, so calls must be made in document order. Texts
 * and attribute values go through sb_html, while tag names, attribute names, styles and scripts
 * are written raw and must not carry outside text. The element, picture and section writers all
 * build their attributes with html_attr.
 */
#include "web/ui/html.h"

#include <string>

#include "web/core/links.h"

namespace quor::web {

void html_attr(sbuf& sb, std::string_view name, std::string_view value, char quote) {
  const std::string_view q(&quote, 1);
  sb_puts(sb, " ");
  sb_puts(sb, name);
  sb_puts(sb, "=");
  sb_puts(sb, q);
  sb_html(sb, value);
  sb_puts(sb, q);
}

void html_img(sbuf& sb, std::initializer_list<Attr> attrs, char quote) {
  sb_puts(sb, "<img");
  for (const Attr& a : attrs) html_attr(sb, a.name, a.value, quote);
  sb_puts(sb, ">");
}

void html_elem(sbuf& sb, std::string_view tag, std::string_view cls, std::string_view text) {
  sb_puts(sb, "<");
  sb_puts(sb, tag);
  if (!cls.empty()) html_attr(sb, "class", cls);
  sb_puts(sb, ">");
  sb_html(sb, text);
  sb_puts(sb, "</");
  sb_puts(sb, tag);
  sb_puts(sb, ">");
}

// The address is decided before anything is written, so a false return leaves the buffer as it
// was.
bool html_picture(sbuf& sb, const Picture& picture) {
  const std::string src = quor_img(picture.url, picture.size);
  if (src.empty()) return false;
  sb_puts(sb, "<img");
  if (!picture.cls.empty()) html_attr(sb, "class", picture.cls);
  html_attr(sb, "src", src);
  // The first width serves as the test for resizing, so it must not be the size the address
  // already has: an "original" address tried at "original" would compare equal and lose its
  // srcset.
  if (!picture.widths.empty() && quor_img(picture.url, picture.widths.front().size) != picture.url) {
    std::string srcset;
    for (const PictureWidth& w : picture.widths) {
      if (!srcset.empty()) srcset += ", ";
      srcset += quor_img(picture.url, w.size);
      srcset += ' ';
      srcset += w.width;
    }
    html_attr(sb, "srcset", srcset);
    if (!picture.sizes.empty()) html_attr(sb, "sizes", picture.sizes);
  }
  // Written even when empty, which tells screen readers to skip the picture.
  html_attr(sb, "alt", picture.alt);
  if (!picture.loading.empty()) html_attr(sb, "loading", picture.loading);
  if (picture.async) sb_puts(sb, " decoding='async'");
  sb_puts(sb, ">");
  return true;
}

void html_section_open(sbuf& sb, std::string_view cls, std::string_view heading, std::string_view id) {
  const std::string heading_id = id.empty() ? std::string() : std::string(id) + "-h";
  sb_puts(sb, "<section");
  html_attr(sb, "class", cls);
  if (!id.empty()) {
    html_attr(sb, "id", id);
    html_attr(sb, "aria-labelledby", heading_id);
  }
  sb_puts(sb, ">");
  if (heading.empty()) return;
  sb_puts(sb, "<h2 class='quor-sec-title'");
  if (!id.empty()) html_attr(sb, "id", heading_id);
  sb_puts(sb, ">");
  sb_html(sb, heading);
  sb_puts(sb, "</h2>");
}

void html_section_close(sbuf& sb) { sb_puts(sb, "</section>"); }

// Browsers do not decode entities inside style and script elements, so escaping a ">" here would
// change the rule.
void html_style(sbuf& sb, std::string_view css, std::string_view end) {
  sb_puts(sb, "<style>");
  sb_puts(sb, css);
  sb_puts(sb, "</style>");
  sb_puts(sb, end);
}

void html_script(sbuf& sb, std::string_view js, std::string_view end) {
  sb_puts(sb, "<script>");
  sb_puts(sb, js);
  sb_puts(sb, "</script>");
  sb_puts(sb, end);
}

}  // namespace quor::web
