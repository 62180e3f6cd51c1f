/*
 * Appends plain, formatted and escaped text to an sbuf. Text is written by sb_putn and sb_printf,
 * which call sb_grow first and leave a NUL at the new end. The escapers copy each run of unchanged
 * bytes in one piece and put the replacement between runs. Running out of memory ends the process,
 * so callers get no error for it.
 */
#include "common/sbuf.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

[[noreturn]] void die_out_of_memory(int err) {
  std::fprintf(stderr, "realloc: %s\n", std::strerror(err));
  std::exit(1);
}

}  // namespace

void sb_init(sbuf& sb) {
  sb.buf.reset();
  sb.len = 0;
  sb.cap = 0;
}

// Makes room for `extra` bytes and the NUL. With len 255 and extra 1 the need is 257, so a
// capacity of 256 doubles to 512.
void sb_grow(sbuf& sb, std::size_t extra) {
  const std::size_t need = sb.len + extra + 1;
  if (need < extra) die_out_of_memory(ENOMEM);  // size overflow
  if (sb.cap >= need) return;
  std::size_t cap = sb.cap ? sb.cap * 2 : 256;
  while (cap < need) {
    if (cap > SIZE_MAX / 2) die_out_of_memory(ENOMEM);
    cap *= 2;
  }
  std::unique_ptr<char[]> grown(new (std::nothrow) char[cap]);
  if (!grown) die_out_of_memory(ENOMEM);
  if (sb.buf) std::memcpy(grown.get(), sb.buf.get(), sb.len + 1);
  sb.buf = std::move(grown);
  sb.cap = cap;
}

// `bytes` must not point into sb's own buffer, since growing may free that before the copy.
void sb_putn(sbuf& sb, const void* bytes, std::size_t n) {
  if (!bytes || n == 0) return;
  sb_grow(sb, n);
  std::memcpy(sb.buf.get() + sb.len, bytes, n);
  sb.len += n;
  sb.buf[sb.len] = '\0';
}

void sb_puts(sbuf& sb, std::string_view text) { sb_putn(sb, text.data(), text.size()); }

void sb_puts(sbuf& sb, const char* text) {
  if (text) sb_putn(sb, text, std::strlen(text));
}

int sb_printf(sbuf& sb, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // The measuring pass uses up `ap`, so the writing pass needs its own copy.
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, format, ap);
  va_end(ap);
  // An empty result or a format error (negative n) leaves the buffer untouched.
  if (n > 0) {
    sb_grow(sb, static_cast<std::size_t>(n));
    std::vsnprintf(sb.buf.get() + sb.len, static_cast<std::size_t>(n) + 1, format, again);
    sb.len += static_cast<std::size_t>(n);
  }
  va_end(again);
  return n;
}

void sb_html(sbuf& sb, std::string_view text) {
  std::size_t plain = 0;  // start of the run of bytes that need no escaping
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char* entity = nullptr;
    switch (text[i]) {
      case '"': entity = "&quot;"; break;
      case '&': entity = "&amp;"; break;
      case '\'': entity = "&#x27;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      // This continues the for loop, so the byte stays in the current run.
      default: continue;
    }
    sb_puts(sb, text.substr(plain, i - plain));
    sb_puts(sb, entity);
    plain = i + 1;
  }
  sb_puts(sb, text.substr(plain));
}

void sb_html(sbuf& sb, const char* text) {
  if (text) sb_html(sb, std::string_view(text));
}

void sb_json(sbuf& sb, std::string_view text) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != '"' && c != '\\') continue;
    sb_puts(sb, text.substr(plain, i - plain));
    switch (c) {
      case '"': sb_puts(sb, "\\\""); break;
      case '\\': sb_puts(sb, "\\\\"); break;
      case '\n': sb_puts(sb, "\\n"); break;
      case '\r': sb_puts(sb, "\\r"); break;
      case '\t': sb_puts(sb, "\\t"); break;
      default: sb_printf(sb, "\\u%04x", c); break;
    }
    plain = i + 1;
  }
  sb_puts(sb, text.substr(plain));
}

void sb_json(sbuf& sb, const char* text) {
  if (text) sb_json(sb, std::string_view(text));
}

void sb_free(sbuf& sb) { sb_init(sb); }

void sb_reset(sbuf& sb) {
  sb.len = 0;
  if (sb.buf) sb.buf[0] = '\0';
}
