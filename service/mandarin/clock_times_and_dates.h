// Dates, clock times and ranges of years written in digits, as a reader says them.
//
//   ScanDate(U"2024-03-05", 0, &out) == 10, out == U"二零二四年三月五日"
//   ScanClockTime(U"8:05", 0, &out) == 4, out == U"八点零五分"
//   ScanYearRange(U"1980-1990年", 0, &out) == 9, out == U"一九八零到一九九零"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// "2024-03-05", "2024/3/5", "2024.3.5" at in[i]: the year digit by digit, then month and
// day; the month 1-12 and the day 1-31, else no date. Appends and gives the end index, or 0.
[[nodiscard]] std::size_t ScanDate(std::u32string_view in, std::size_t i, std::u32string* out);

// True when a clock time starts at in[i]: an hour up to 24, ":" and two-digit minutes up
// to 59, optionally ":" and seconds; not followed by a further digit.
[[nodiscard]] bool IsClockTime(std::u32string_view in, std::size_t i);

// A clock time at in[i] (IsClockTime) as 点, 分 and 秒: "10:30" 十点三十分, "2:00" 两点.
// Appends and gives the end index, or 0.
[[nodiscard]] std::size_t ScanClockTime(std::u32string_view in, std::size_t i, std::u32string* out);

// Two years joined by a dash or tilde (RangeDash), the second later than the first, each
// said digit by digit with 到 between: before 年 any four-digit years, elsewhere only
// 1900-2099 and not before an ideograph or a digit (1000-2000元 is an amount). Appends
// and gives the end index (before any 年), or 0.
[[nodiscard]] std::size_t ScanYearRange(std::u32string_view in, std::size_t i, std::u32string* out);

}  // namespace lirato::service::mandarin
