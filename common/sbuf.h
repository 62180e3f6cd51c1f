// sbuf: the growable byte buffer both route libraries build their text in (upstream
// paths, request bodies, hand-built JSON, cache files, whole HTML pages), together with
// the system's two escapers: HTML text/attribute escaping and JSON string escaping.
//
// `buf` stays null until the first append that adds a byte; whenever it is set, the byte
// at `len` is NUL and `len < cap`. Capacity grows 256, 512, 1024, ... and never shrinks.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct sbuf {
  sbuf() = default;
  sbuf(const sbuf&) = delete;
  sbuf& operator=(const sbuf&) = delete;
  sbuf(sbuf&&) noexcept = default;
  sbuf& operator=(sbuf&&) noexcept = default;

  // Read access; `data()` is null until something was appended.
  const char* data() const { return buf.get(); }
  std::string_view view() const { return buf ? std::string_view(buf.get(), len) : std::string_view(); }
  std::string str() const { return std::string(view()); }

  std::unique_ptr<char[]> buf;
  std::size_t len = 0;
  std::size_t cap = 0;
};

void sb_init(sbuf& sb);
void sb_grow(sbuf& sb, std::size_t extra);
void sb_puts(sbuf& sb, const char* text);
void sb_puts(sbuf& sb, std::string_view text);
void sb_putn(sbuf& sb, const void* bytes, std::size_t n);
int sb_printf(sbuf& sb, const char* format, ...) __attribute__((format(printf, 2, 3)));
void sb_html(sbuf& sb, const char* text);
void sb_html(sbuf& sb, std::string_view text);
void sb_json(sbuf& sb, const char* text);
void sb_json(sbuf& sb, std::string_view text);
void sb_free(sbuf& sb);
void sb_reset(sbuf& sb);
