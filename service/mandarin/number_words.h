// The words of a number: its digits one by one, its cardinal reading with 万, 亿 and 零,
// and the run of digits, separators and decimals that the text writes for it. Shared by
// the parts of the numbers stage; they take decoded text and an index into it.
//
//   CardinalNumber(10010) == U"一万零一十";  DigitNames(U"110", DigitOne::Yao) == U"幺幺零"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// Measure words and units after which a lone 2 is said 两 (两个, 两点, 两万).
inline constexpr std::u32string_view kMeasureWords =
    U"个只本条张件位次天种点岁家辆台份项名人双杯块元斤米里周层排口头匹所间座把支根片句首部节场遍趟倍百千万亿克吨分秒";

// How a digit string says 1: 一 as a rule, 幺 where a number is dialled (拨打110).
enum class DigitOne { Yi, Yao };

[[nodiscard]] inline bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
[[nodiscard]] inline bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

// The ASCII digits of digits named one by one ("207" 二零七); other characters are skipped.
[[nodiscard]] std::u32string DigitNames(std::u32string_view digits, DigitOne one = DigitOne::Yi);

// The value of a run of ASCII digits; the caller keeps it within 16 digits.
[[nodiscard]] std::uint64_t DigitValue(std::u32string_view digits);

// The length of the run of ASCII digits that starts at i (0 when none, or i past the end).
[[nodiscard]] std::size_t DigitRun(std::u32string_view in, std::size_t i);

// The cardinal reading of a value below 10^16 ("一万零一十" for 10010, "十五" for 15); a
// 2 that opens it is 两 before 千, 万 and 亿 (两千, 两万), as a reader says it.
[[nodiscard]] std::u32string CardinalNumber(std::uint64_t value);

// The length of the dash or tilde that can join two numbers into a range, at in[i]: "-",
// "~", an en dash, an em dash or two em dashes; 0 for anything else.
[[nodiscard]] std::size_t RangeDash(std::u32string_view in, std::size_t i);

// A run of digits with optional thousands separators and decimals, as found in the text.
struct NumberToken {
  std::u32string digits;    // the integer part, separators removed
  std::u32string fraction;  // after the decimal point, or empty
  bool separated = false;   // written with "," between thousands
  std::size_t end = 0;      // index just past the token
};

// The number that starts at the digit in[i]: digits, "," before exactly three digits, and
// "." before a digit once.
[[nodiscard]] NumberToken ScanNumber(std::u32string_view in, std::size_t i);

// A number as a reader says it: cardinal (digit by digit when it is over 16 digits, 11 or
// more, or opens with 0 without separators), then 点 and the decimals digit by digit.
[[nodiscard]] std::u32string ReadNumber(const NumberToken& token);

}  // namespace lirato::service::mandarin
