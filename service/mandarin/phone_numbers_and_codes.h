// Numbers that are said digit by digit because they name rather than count: phone numbers,
// hotlines and country codes, codes of letters and digits (D2456, MU5101, C305).
//
//   ScanDialledNumber(U"138 0013 8000", 0, DigitOne::Yao, &out) == 13
//   out == U"幺三八、零零幺三、八零零零"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {

// Digit groups joined by "-" (two or more) at in[i] that look like a phone number or a code:
// a group opens with 0, or there are three groups or more, or seven digits or more in all
// (but two groups before a unit or measure word are a range: 1500-2000元).
// Read digit by digit with a short pause (kPauseMark) at each "-". Appends and gives the
// end index, or 0.
[[nodiscard]] std::size_t ScanDigitGroups(std::u32string_view in, std::size_t i, std::u32string* out);

// The digit groups at in[i] joined by single spaces or "-" (one group or more), digit by
// digit with a short pause between groups. Appends and gives the end index, or 0.
[[nodiscard]] std::size_t ScanDialledNumber(std::u32string_view in, std::size_t i, DigitOne one,
                                            std::u32string* out);

// A country code at the "+" in[i]: one to three digits, then a space or "-" and more digits
// (the number, read as ScanDialledNumber), or nothing more after 区号 or 代码. Not after a
// digit, letter or ")": 1+86 is a sum. Read 加 and the digits. Appends and gives the end
// index, or 0.
[[nodiscard]] std::size_t ScanCountryCode(std::u32string_view in, std::size_t i, DigitOne one,
                                          std::u32string* out);

// Three digits or more right after one to three capital letters (D2456, MU5101, A320) are
// a code, said digit by digit; fewer (A4, G20) and a decimal (PM2.5) are not. Appends and
// gives the end index, or 0.
[[nodiscard]] std::size_t ScanLetterCode(std::u32string_view in, std::size_t i, std::u32string* out);

}  // namespace lirato::service::mandarin
