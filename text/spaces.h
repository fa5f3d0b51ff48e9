// Space handling. The only space characters are the ASCII space 0x20 and the
// ideographic space (GBK A1 A1); tabs and line breaks are not spaces.
//
//   TextTrim("\xA1\xA1 a b ") == "a b"
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace lirato {

// Leading and trailing spaces removed; a text of spaces only gives empty.
[[nodiscard]] Text TextTrim(std::string_view text);
// Every space removed, character-aware.
[[nodiscard]] Text TextRemoveSpaces(std::string_view text);
// n <= 0: empty; otherwise n ASCII spaces.
[[nodiscard]] Text BlankText(int32_t n);

}  // namespace lirato
