// Second stage of the Mandarin front-end: digits and the common symbols written out as
// the Chinese words a reader says for them, so that the later stages see only words.
//
//   ReadNumbersAndSymbols(U"我去银行取了3.5万元") == U"我去银行取了三点五万元"
//   ReadNumbersAndSymbols(U"2个") == U"两个";  ReadNumbersAndSymbols(U"20%") == U"百分之二十"
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// Rewrites the ASCII digits and symbols of normalised text (NormalizeText):
//   cardinals up to 16 digits with 万, 亿 and the rules of 零 ("10010" 一万零一十), with
//   "," thousands separators; 两 for a lone 2 before a measure word (not after 第);
//   decimals with 点; "%" and "‰" as 百分之 and 千分之; "-" before a number as 负;
//   four digits before 年 and runs of 11 digits or more, or starting with 0, digit by
//   digit; dates "2024-03-05" and "2024/3/5", times "10:30"; fractions "1/2" as 二分之一;
//   "3-5" and "3~5" as 三到五; digit groups joined by "-" that look like a phone number
//   digit by digit; and + = < > × ÷ ± ℃ ° & ¥ $ and "/" before a word (每) as words.
// Everything else is left as it stands. Time and output are linear in the input.
[[nodiscard]] std::u32string ReadNumbersAndSymbols(std::u32string_view text);

// The cardinal reading of a value below 10^16 ("一万零一十" for 10010, "十五" for 15).
[[nodiscard]] std::u32string CardinalNumber(std::uint64_t value);

}  // namespace lirato::service::mandarin
