// Local date and time written the way output file names carry them.
//
//   DateTimeToText({2019, 9, 5, 14, 7, 0}) == "2019年9月5日14时7分"  (GBK)
#pragma once

#include <ctime>

#include "text/text.h"

namespace lirato {

struct DateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;
  int second = 0;
};

// The current local date and time, to the second.
[[nodiscard]] DateTime LocalDateTimeNow();
// "%d年%d月%d日" then "%d时%d分%d秒", "%d时%d分", "%d时" or nothing, dropping trailing
// zero parts; GBK text.
[[nodiscard]] Text DateTimeToText(const DateTime& when);

}  // namespace lirato
