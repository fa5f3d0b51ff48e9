// UTF-8 checks for decoded request text.
//
//   IsValidUtf8("\xE4\xBD\xA0") == true;  IsValidUtf8("\xC0\x80") == false
#pragma once

#include <cstddef>
#include <string_view>

namespace lirato::service {

// True when text is well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates
// (U+D800..U+DFFF), nothing above U+10FFFF, no truncated sequence. Empty is valid.
[[nodiscard]] bool IsValidUtf8(std::string_view text);

// Number of code points in well-formed UTF-8 text (bytes that are not continuation bytes).
[[nodiscard]] std::size_t CountCodePoints(std::string_view text);

}  // namespace lirato::service
