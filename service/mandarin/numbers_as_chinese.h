// Second stage of the Mandarin front-end: digits and the common symbols written out as
// the Chinese words a reader says for them, so that the later stages see only words.
//
//   ReadNumbersAndSymbols(U"我去银行取了3.5万元") == U"我去银行取了三点五万元"
//   ReadNumbersAndSymbols(U"2个") == U"两个";  ReadNumbersAndSymbols(U"以2-1获胜") == U"以二比一获胜"
#pragma once

#include <string>
#include <string_view>

#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {

// Rewrites the ASCII digits and symbols of normalised text (NormalizeText):
//   cardinals up to 16 digits with 万, 亿 and the rules of 零 ("10010" 一万零一十), with
//   "," thousands separators; 两 for a lone 2 before a measure word or unit (not after 第);
//   decimals with 点; "%" and "‰" as 百分之 and 千分之; "-" before a number as 负;
//   units after a number (5km 五公里, 89m² 八十九平方米, 120km/h 一百二十公里每小时);
//   four digits before 年 and runs of 11 digits or more, or starting with 0, digit by
//   digit; dates "2024-03-05" and "2024/3/5", times "10:30"; ratios and scores "3:0" as
//   三比零 where they cannot be a time or the words around say so (以2:1, 比分 2-1);
//   fractions "1/2" as 二分之一; a dash, tilde or em dash between numbers as 到 (3-5,
//   9:00-17:30, 2020—2030年, years digit by digit), or as 减 in a sum (7-2=5); digit groups
//   that look like a phone number, numbers dialled (拨打110 幺幺零), country codes (+86
//   加八六), codes after 码 and after capital letters (D2456) and dotted numbers (2.4.1)
//   digit by digit or group by group; email and web addresses with 点 and 艾特; money
//   without the trailing zeros of its decimals (¥35.00 三十五元), with ¥ $ € £ ₩ said after
//   the amount; and + = < > × ÷ ± ℃ ° & @ and "/" before a word or unit (每) as words.
// Everything else is left as it stands. Time and output are linear in the input.
[[nodiscard]] std::u32string ReadNumbersAndSymbols(std::u32string_view text);

}  // namespace lirato::service::mandarin
