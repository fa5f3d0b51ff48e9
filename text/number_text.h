// Numbers to text and back.
//
//   NumberToText(25 / 2.0) == "12.5";  TextToInt("  12ab") == 12;  HexText(255) == "FF"
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace lirato {

// The first byte as a signed 8-bit value; 0 for empty.
[[nodiscard]] int32_t CharCode(std::string_view text);
// A one-byte text of the low 8 bits of code; code 0 gives empty.
[[nodiscard]] Text CharFromCode(int32_t code);
// "%X" of the value's 32-bit two's complement: upper case, no padding, no prefix.
[[nodiscard]] Text HexText(int32_t value);
// "%.13g" with exponents written with at least three digits (1e+020).
[[nodiscard]] Text NumberToText(double number);
// Half-width folded, leading white space skipped, optional sign, decimal digits;
// no digits give 0; values beyond 32 bits wrap modulo 2^32.
[[nodiscard]] int32_t TextToInt(std::string_view text);

}  // namespace lirato
