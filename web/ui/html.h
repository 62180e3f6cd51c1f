// The small HTML vocabulary the pages write with: an element with a class and escaped
// text, an attribute, a picture (its address decided by quor_img) and a section with its
// heading. Texts and values are escaped here; tags, classes and names are the caller's.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "common/sbuf.h"

namespace quor::web {

// " name='value'", the value escaped (`quote` is '\'' or '"').
void html_attr(sbuf& sb, std::string_view name, std::string_view value, char quote = '\'');

// One attribute of html_img.
struct Attr {
  std::string_view name;
  std::string_view value;
};
// "<img name='value' ...>" with the attributes in the order given, values escaped. For
// markup whose attribute order is fixed elsewhere; the address is the caller's, so it
// comes from quor_img or is the site's own picture.
void html_img(sbuf& sb, std::initializer_list<Attr> attrs, char quote = '\'');

// "<tag class='cls'>text</tag>" ("<tag>" without a class), the text escaped.
void html_elem(sbuf& sb, std::string_view tag, std::string_view cls, std::string_view text);

// One width a resizable picture is offered at: the host's size name ("w780") and the
// width it gives ("780w").
struct PictureWidth {
  std::string_view size;
  std::string_view width;
};

// One picture. The address is drawn as quor_img(url, size) makes it (the one rule of
// which addresses a page may draw); `loading` is "lazy", "eager" or "" (no attribute).
// With `widths`, a picture the host resizes (its address at the first width differs from
// the address itself) also offers each width in srcset, with `sizes`.
struct Picture {
  std::string_view url = {};
  std::string_view size = {};
  std::string_view alt = {};
  std::string_view cls = {};
  std::string_view loading = {};
  bool async = false;  // decoding='async'
  std::span<const PictureWidth> widths = {};
  std::string_view sizes = {};
};
// "<img class='..' src='..' srcset='..' sizes='..' alt='..' loading='..' decoding='async'>"
// (class, srcset, sizes, loading and decoding only when asked). Nothing when quor_img refuses the address: false, so
// the caller draws its fallback text instead.
bool html_picture(sbuf& sb, const Picture& picture);

// "<section class='cls'><h2 class='quor-sec-title'>heading</h2>" (no heading when empty).
// With an `id`, the section carries it and is labelled by its heading, whose id is
// "<id>-h". Close with html_section_close.
void html_section_open(sbuf& sb, std::string_view cls, std::string_view heading, std::string_view id = {});
void html_section_close(sbuf& sb);

// "<style>css</style>" and "<script>js</script>" followed by `end`: the page's own style
// and script texts (from shared/, see web/ui/assets.h), written as they are.
void html_style(sbuf& sb, std::string_view css, std::string_view end = "\n");
void html_script(sbuf& sb, std::string_view js, std::string_view end = "\n");

}  // namespace quor::web
