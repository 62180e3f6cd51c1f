# Turns one file into a C++ source holding its bytes and their count:
#   cmake -DIN=file -DOUT=file.cc -DNAME=symbol -P embed.cmake
# gives, in namespace quor::web, `extern const unsigned char symbol[]` (NUL-terminated, the NUL not counted) and
# `extern const std::size_t symbol_len`.
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR len "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp"
  "// Generated from ${IN}; do not edit.\n#include <cstddef>\n"
  "namespace quor::web {\n"
  "extern const unsigned char ${NAME}[] = {\n${bytes}0x00};\n"
  "extern const std::size_t ${NAME}_len = ${len};\n"
  "}  // namespace quor::web\n")
file(RENAME "${OUT}.tmp" "${OUT}")
