// Addresses a web page writes: the path prefix a reverse proxy publishes the site under,
// links made absolute under it, the site's origin and catalogue images at a given size.
#pragma once

#include <string>
#include <string_view>

#include "common/percent.h"  // quor_url_encode, for links that carry data

// X-Forwarded-Prefix when it is a safe path ("/media/" gives "/media"), else "".
std::string quor_prefix();
// `path` under the prefix; "" means "/". Absolute and "//" addresses come back unchanged.
// Results are cut to 511 bytes.
std::string quor_link(std::string_view path);
// QUOR_SITE_URL, or "".
std::string quor_site_url();
// Scheme and host of the site: forwarded host behind a proxy, QUOR_SITE_URL, Host; or "".
std::string quor_origin();
// A catalogue image address ("/t/p/original/" inside) rewritten to `size` ("w342", ...).
std::string quor_img(std::string_view url, std::string_view size);
