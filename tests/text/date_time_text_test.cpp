/*
 * Checks that DateTimeToText writes a date and time in GBK with a unit character after each
 * number, and that LocalDateTimeNow agrees with the C library's local time. The first test lists
 * expected texts, and the second compares against every second that passed during the call.
 */
#include "text/date_time_text.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace lirato {
namespace {

// The units in GBK: 年 月 日 时 分 秒.
const std::string kYear = "\xC4\xEA";
const std::string kMonth = "\xD4\xC2";
const std::string kDay = "\xC8\xD5";
const std::string kHour = "\xCA\xB1";
const std::string kMinute = "\xB7\xD6";
const std::string kSecond = "\xC3\xEB";

// The date is always written. Time parts are cut only from the end, so an inner zero stays:
// 14:00:09 gives hour, "0" minute and seconds, while 00:00:00 leaves the date alone.
TEST(DateTimeToText, LeavesOutTrailingZeroPartsOfTheTime) {
  const std::string date = "2019" + kYear + "9" + kMonth + "5" + kDay;
  const std::pair<DateTime, std::string> cases[] = {
      {{2019, 9, 5, 14, 3, 7}, date + "14" + kHour + "3" + kMinute + "7" + kSecond},
      {{2019, 9, 5, 14, 30, 0}, date + "14" + kHour + "30" + kMinute},
      {{2019, 9, 5, 14, 0, 0}, date + "14" + kHour},
      {{2019, 9, 5, 0, 0, 0}, date},
      {{2019, 9, 5, 0, 5, 0}, date + "0" + kHour + "5" + kMinute},
      {{2019, 9, 5, 0, 0, 7}, date + "0" + kHour + "0" + kMinute + "7" + kSecond},
      {{2019, 9, 5, 14, 0, 9}, date + "14" + kHour + "0" + kMinute + "9" + kSecond},
      {{2000, 12, 31, 23, 59, 59}, "2000" + kYear + "12" + kMonth + "31" + kDay + "23" + kHour + "59" + kMinute +
                                       "59" + kSecond},
  };
  // SCOPED_TRACE prints the expected text, so a failure shows which case broke.
  for (const auto& [when, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(expected));
    EXPECT_EQ(DateTimeToText(when).str(), expected);
  }
}

// The clock can tick during the call, so the result is accepted if it matches any second from
// before to after.
TEST(LocalDateTimeNow, IsTheLocalClockToTheSecond) {
  const std::time_t before = std::time(nullptr);
  const DateTime now = LocalDateTimeNow();
  const std::time_t after = std::time(nullptr);
  auto same = [&now](std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    // struct tm counts years from 1900 and months from 0, so both are shifted before comparing,
    // for example tm_year 119 and tm_mon 8 for September 2019.
    return now.year == local.tm_year + 1900 && now.month == local.tm_mon + 1 && now.day == local.tm_mday &&
           now.hour == local.tm_hour && now.minute == local.tm_min && now.second == local.tm_sec;
  };
  bool matched = false;
  for (std::time_t t = before; t <= after; ++t) matched = matched || same(t);
  EXPECT_TRUE(matched);
}

}  // namespace
}  // namespace lirato
