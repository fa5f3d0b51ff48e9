/*
 * Turns dates, clock times and year ranges written in digits into spoken Mandarin, appending to
 * out and giving the index just past what was read, or 0 when the text at in[i] does not fit.
 * ParseClockTime does the parsing that IsClockTime and ScanClockTime share, so both accept exactly
 * the same text. Each scanner refuses a match followed by a further digit, so a longer number is
 * never read in part.
 */
#include "service/mandarin/clock_times_and_dates.h"

#include <cstdint>

#include "service/mandarin/normalize_text.h"
#include "service/mandarin/number_words.h"

namespace lirato::service::mandarin {
namespace {

struct ClockTime {
  std::uint64_t parts[3] = {0, 0, 0};
  int count = 0;  // hours and minutes, or with seconds; 0 for no time
  // Index just past the last colon group read; set only together with count.
  std::size_t end = 0;
};

ClockTime ParseClockTime(std::u32string_view in, std::size_t i) {
  ClockTime time;
  const std::size_t h = DigitRun(in, i);
  if (h < 1 || h > 2 || i + h >= in.size() || in[i + h] != U':') return time;
  std::size_t at = i + h;
  time.parts[0] = DigitValue(in.substr(i, h));
  int count = 1;
  // Each further group needs exactly two digits after its colon, so "8:5" stops with count 1 and
  // is no time.
  while (count < 3 && at < in.size() && in[at] == U':' && DigitRun(in, at + 1) == 2) {
    time.parts[count++] = DigitValue(in.substr(at + 1, 2));
    at += 3;
  }
  // Unread parts stay 0, so the 59 checks pass when seconds are absent.
  if (count == 1 || (at < in.size() && IsAsciiDigit(in[at])) || time.parts[0] > 24 || time.parts[1] > 59 ||
      time.parts[2] > 59) {
    return time;
  }
  time.count = count;
  time.end = at;
  return time;
}

}  // namespace

std::size_t ScanDate(std::u32string_view in, std::size_t i, std::u32string* out) {
  if (DigitRun(in, i) != 4) return 0;
  const std::size_t s1 = i + 4;
  if (s1 >= in.size() || (in[s1] != U'-' && in[s1] != U'/' && in[s1] != U'.')) return 0;
  const std::size_t m = DigitRun(in, s1 + 1);
  const std::size_t s2 = s1 + 1 + m;
  // Both separators must be the same character, so "2024-3/5" is no date.
  if (m < 1 || m > 2 || s2 >= in.size() || in[s2] != in[s1]) return 0;
  const std::size_t d = DigitRun(in, s2 + 1);
  const std::size_t end = s2 + 1 + d;
  // For "2024/3/5": s1 is 4, m is 1, s2 is 6, d is 1, end is 8.
  if (d < 1 || d > 2 || (end < in.size() && IsAsciiDigit(in[end]))) return 0;
  const std::uint64_t month = DigitValue(in.substr(s1 + 1, m));
  const std::uint64_t day = DigitValue(in.substr(s2 + 1, d));
  if (month < 1 || month > 12 || day < 1 || day > 31) return 0;
  *out += DigitNames(in.substr(i, 4)) + U'年' + CardinalNumber(month) + U'月' + CardinalNumber(day) + U'日';
  return end;
}

bool IsClockTime(std::u32string_view in, std::size_t i) { return ParseClockTime(in, i).count != 0; }

std::size_t ScanClockTime(std::u32string_view in, std::size_t i, std::u32string* out) {
  const ClockTime time = ParseClockTime(in, i);
  if (time.count == 0) return 0;
  *out += time.parts[0] == 2 ? std::u32string(U"两") : CardinalNumber(time.parts[0]);
  out->push_back(U'点');
  // Zero minutes are dropped unless seconds follow: "2:00" gives 两点, while "8:05" gives 八点零五分.
  if (time.parts[1] != 0 || time.count == 3) {
    *out += (time.parts[1] < 10 ? U"零" : U"") + CardinalNumber(time.parts[1]) + U'分';
  }
  if (time.count == 3) *out += CardinalNumber(time.parts[2]) + U'秒';
  return time.end;
}

std::size_t ScanYearRange(std::u32string_view in, std::size_t i, std::u32string* out) {
  if (DigitRun(in, i) != 4) return 0;
  const std::size_t dash = RangeDash(in, i + 4);
  const std::size_t second = i + 4 + dash;
  if (dash == 0 || DigitRun(in, second) != 4) return 0;
  const std::uint64_t from = DigitValue(in.substr(i, 4));
  const std::uint64_t to = DigitValue(in.substr(second, 4));
  const std::size_t end = second + 4;
  // At the end of input after is a space, which is neither 年, an ideograph nor a digit, so a bare
  // range may close the text.
  const char32_t after = end < in.size() ? in[end] : U' ';
  const bool beforeYear = after == U'年';
  const bool bare = from >= 1900 && to <= 2099 && !IsIdeograph(after) && !IsAsciiDigit(after);
  // For "1000-2000元", from is below 1900 and after is not 年, so 0 is returned.
  if (to <= from || from < 1000 || !(beforeYear || bare)) return 0;
  *out += DigitNames(in.substr(i, 4)) + U'到' + DigitNames(in.substr(second, 4));
  return end;
}

}  // namespace lirato::service::mandarin
