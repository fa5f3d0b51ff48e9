// Length, joining, comparison and byte-based cutting of Text values.
// Byte-based routines count and cut in bytes and may split a two-byte character.
//
//   TextMid("abcdef", 2, 3) == "bcd"
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "text/text.h"

namespace lirato {

// Number of bytes; 0 for empty.
[[nodiscard]] int32_t TextLength(std::string_view text);
// The arguments joined in order.
[[nodiscard]] Text TextConcat(std::initializer_list<std::string_view> parts);
// -1, 0 or 1 by unsigned byte values; a proper prefix compares lower.
[[nodiscard]] int TextCompare(std::string_view a, std::string_view b);
// Equal after folding ASCII letters; two-byte characters compare as whole units.
[[nodiscard]] bool TextEqualsIgnoreCase(std::string_view a, std::string_view b);
// n <= 0: empty; otherwise the first min(n, length) bytes.
[[nodiscard]] Text TextLeft(std::string_view text, int32_t n);
// n <= 0: empty; otherwise the last min(n, length) bytes.
[[nodiscard]] Text TextRight(std::string_view text, int32_t n);
// Empty when start < 1, start > length or n <= 0; else at most n bytes from start.
[[nodiscard]] Text TextMid(std::string_view text, int32_t start, int32_t n);

}  // namespace lirato
