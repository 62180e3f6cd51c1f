// The full error page (or the JSON error when the query asks for JSON).
#include "web/core/links.h"
#include "web/core/out.h"
#include "web/core/query.h"
#include "web/ui/forms.h"
#include "web/ui/page.h"
#include "web/ui/ui.h"

namespace quor::web {

namespace {

// Three statuses have a code of their own. The rest, such as 400, 403 and 503, share "error", so a
// script has to tell those apart by the status.
const char* code_of(int status) {
  switch (status) {
    case 404: return "not_found";
    case 401: return "unauthorized";
    case 502: return "upstream";
    default: return "error";
  }
}

const char* heading_of(int status) {
  switch (status) {
    case 404: return "Page not found";
    case 401: return "Sign in required";
    case 502:
    case 503:
    case 504: return "This page could not be loaded just now";
    default: return "Something went wrong";
  }
}

}  // namespace

// Gives the whole response as one string, status and headers included, so it must go out raw with
// no other header block before it. The JSON form returns early with the same status and message.
std::string quor_error_answer(int status, std::string_view message) {
  if (quor_wants_json()) return out_json_text(status, quor_json_err_body(code_of(status), message));
  sbuf sb;
  sb_puts(sb, out_status_text(status));
  // The empty line at the end closes the headers; a new header has to go before it.
  sb_puts(sb, "Cache-Control: no-store\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");
  quor_page_begin(sb, "DRAVE+", "");
  sb_printf(sb,
            "<div class='quor-wrap'><div class='quor-empty'><div class='empty-code' data-code='%d' "
            "aria-hidden='true'></div><h1>",
            status);
  sb_html(sb, heading_of(status));
  sb_puts(sb, "</h1><p>");
  sb_html(sb, message);
  sb_puts(sb, "</p>");
  // A failure of the services is most often brief: the page is asked for again.
  sb_puts(sb, "<div class='empty-actions'>");
  // A 502 gets "Try again" as the main button and Home as the ghost one; a 404 gets Home alone, in
  // the main style.
  if (status >= 500) quor_button(sb, quor_link(quor_back_here()), "Try again", "", "");
  quor_button(sb, quor_link("/"), "Back to Home", "", status >= 500 ? "ghost" : "");
  sb_puts(sb, "</div>");
  sb_puts(sb, "</div></div>");
  quor_page_end(sb);
  return sb.str();
}

void quor_error_page(int status, std::string_view message) { out_raw_and_exit(quor_error_answer(status, message)); }

std::string quor_unavailable_text(std::string_view what) {
  return "DRAVE+ could not give " + std::string(what) + " just now. This is usually brief: try again in a moment.";
}

}  // namespace quor::web
