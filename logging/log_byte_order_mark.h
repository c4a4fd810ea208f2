// The bytes that open every log file: the UTF-16 little-endian byte-order mark, which tells a
// reader the encoding of the lines behind it.
#pragma once

inline constexpr unsigned char kLogByteOrderMark[] = {0xFF, 0xFE};
