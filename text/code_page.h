// Conversions between GBK (code page 936), UTF-8 and UTF-16LE. Code page 936 is
// used whatever the machine's locale. UTF-16 travels as Bytes, low byte first,
// normally ending in one zero unit. Characters that 936 cannot hold become "?".
//
//   AnsiToUtf16("A") == Bytes("A\0\0\0")
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "text/bytes.h"
#include "text/text.h"

namespace lirato {

inline constexpr int32_t kCodePageAnsi = 0;  // the system code page, which is 936 here
inline constexpr int32_t kCodePageGbk = 936;
inline constexpr int32_t kCodePageUtf8 = 65001;

// The UTF-8 bytes of a GBK text; empty gives empty.
[[nodiscard]] Text AnsiToUtf8(std::string_view text);
// UTF-16LE of text read in codePage, with one terminating zero unit; empty gives empty.
[[nodiscard]] Bytes CodePageToUtf16(std::string_view text, int32_t codePage = kCodePageUtf8);
// The units up to the first zero unit written in codePage; empty gives empty.
[[nodiscard]] Text Utf16ToCodePage(const Bytes& utf16, int32_t codePage = kCodePageAnsi);
// UTF-16LE of a GBK text with a terminating zero unit (dropped on request); empty gives empty.
[[nodiscard]] Bytes AnsiToUtf16(std::string_view text, bool dropTerminator = false);
// GBK text of UTF-16LE units (an odd last byte ignored), base + combining mark composed
// where GBK has the precomposed character; ends at the first zero unit.
[[nodiscard]] Text Utf16ToAnsi(const Bytes& utf16);

// bytes read as GBK and written back, up to the first zero byte: whatever code page 936
// cannot read (a lead byte without a valid trail byte, an undefined code) becomes "?".
// So the result steps character by character exactly as it reads, and no stray byte
// can pair with the CR or LF after it.
[[nodiscard]] Text WellFormedAnsi(std::string_view bytes);

// GBK text of UTF-8 bytes; used for literals and for text arriving as UTF-8.
[[nodiscard]] Text Utf8ToAnsi(std::string_view utf8);
// Shorthand for writing GBK literals in UTF-8 source: Gbk("语音合成").
[[nodiscard]] inline Text Gbk(std::string_view utf8) { return Utf8ToAnsi(utf8); }
// The bytes decoded in the named charset and written as GBK text, up to the first zero
// byte, less a leading byte-order mark; nullopt when the name is unknown. Labels are read
// as browsers read them ("GB2312", "x-gbk" and "chinese" are code page 936, "iso-8859-1"
// and "us-ascii" are windows-1252); any other name ICU knows serves as well.
[[nodiscard]] std::optional<Text> CharsetToAnsi(const Bytes& bytes, std::string_view charsetName);

}  // namespace lirato
