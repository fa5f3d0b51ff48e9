// Character-aware case and width folding of GBK text. Two-byte characters are never
// changed by the case routines, even when a trail byte lies in the letter range.
//
//   TextToHalfWidth("\xA3\xC1") == "A"   (full-width A)
#pragma once

#include <string_view>

#include "text/text.h"

namespace lirato {

// a-z become A-Z.
[[nodiscard]] Text TextToUpper(std::string_view text);
// A-Z become a-z.
[[nodiscard]] Text TextToLower(std::string_view text);
// Full-width ASCII forms (A3 A1..A3 FE) become 0x21..0x7E, the ideographic space a space,
// A1 AB "~", A1 EE and A1 EF "*"; every other character ("。" included) stays.
[[nodiscard]] Text TextToHalfWidth(std::string_view text);

}  // namespace lirato
