// UTF-8 checks for decoded request text, and stepping through it by code point.
//
//   IsValidUtf8("\xE4\xBD\xA0") == true;  IsValidUtf8("\xC0\x80") == false
//   std::u32string points = DecodeUtf8("你a");   // {U+4F60, 'a'}
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lirato::service {

// True when text is well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no truncated sequence. Empty is valid.
[[nodiscard]] bool IsValidUtf8(std::string_view text);

// Number of code points in well-formed UTF-8 text (bytes that are not continuation bytes).
[[nodiscard]] std::size_t CountCodePoints(std::string_view text);

// The code points of text; each byte of a malformed sequence becomes U+FFFD, so any
// bytes decode and the result never holds more code points than text has bytes.
[[nodiscard]] std::u32string DecodeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point; surrogates and values above U+10FFFF give U+FFFD.
void AppendUtf8(char32_t point, std::string* out);

// The UTF-8 form of code points (AppendUtf8 of each).
[[nodiscard]] std::string EncodeUtf8(std::u32string_view points);

}  // namespace lirato::service
