// Addresses a web page writes: the path prefix a reverse proxy publishes the site under,
// links made absolute under it, the site's origin and catalogue images at a given size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quor::web {

// X-Forwarded-Prefix when it is a safe path ("/media/" gives "/media"), else "".
std::string quor_prefix();
// `path` under the prefix; "" means "/". Absolute and "//" addresses come back unchanged.
// Results are cut to 511 bytes.
std::string quor_link(std::string_view path);
// "<path>?<name>=<value, percent-encoded>&page=N": the address of one page of a list, for
// the API (which is always told the page) or, with `first_page_bare`, for a link, where
// page 1 goes without "&page=1".
std::string quor_page_path(std::string_view path, std::string_view name, std::string_view value, std::int64_t page,
                           bool first_page_bare);
// QUOR_SITE_URL, or "".
std::string quor_site_url();
// Scheme and host of the site: forwarded host behind a proxy, QUOR_SITE_URL, Host; or "".
std::string quor_origin();
// Whether the visitor reached us over HTTPS (a proxy in front says so in X-Forwarded-Proto).
bool quor_request_is_https();
// The longest base64 payload of a data: picture a page takes.
inline constexpr std::size_t QUOR_DATA_PICTURE_MAX = 1 << 20;
// A "data:image/<png|jpeg|gif|webp>;base64," address whose payload is whole base64 and
// decodes to a picture of that type (by its signature); none for anything else.
std::optional<std::string> quor_data_picture(std::string_view url);
// The one place that decides a picture address: a catalogue image address
// ("/t/p/original/" inside) rewritten to `size` ("w342", ...), a checked data: picture as
// it is; "" for anything else (not http or https, not a path of this site). Pages draw
// no picture where this is "".
std::string quor_img(std::string_view url, std::string_view size);

}  // namespace quor::web
