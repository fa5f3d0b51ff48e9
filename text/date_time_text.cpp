/*
 * Builds a DateTime from the local clock and writes it as GBK text: numbers are each followed by a
 * unit, and trailing zero time parts are left out.
 */
#include "text/date_time_text.h"

#include <cstdio>
#include <string>

namespace lirato {
namespace {

// The units in GBK.
constexpr const char* kYear = "\xC4\xEA";
constexpr const char* kMonth = "\xD4\xC2";
constexpr const char* kDay = "\xC8\xD5";
constexpr const char* kHour = "\xCA\xB1";
constexpr const char* kMinute = "\xB7\xD6";
constexpr const char* kSecond = "\xC3\xEB";

// std::to_string writes the number without padding, so September gives "9".
void AppendNumber(std::string& out, int number, const char* unit) {
  out += std::to_string(number);
  out += unit;
}

}  // namespace

DateTime LocalDateTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, which the next line corrects.
  localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

Text DateTimeToText(const DateTime& when) {
  std::string text;
  AppendNumber(text, when.year, kYear);
  AppendNumber(text, when.month, kMonth);
  AppendNumber(text, when.day, kDay);
  // Trailing zero parts of the time are left out; a zero hour before a non-zero part stays.
  if (when.second != 0) {
    AppendNumber(text, when.hour, kHour);
    AppendNumber(text, when.minute, kMinute);
    AppendNumber(text, when.second, kSecond);
  } else if (when.minute != 0) {
    AppendNumber(text, when.hour, kHour);
    AppendNumber(text, when.minute, kMinute);
  } else if (when.hour != 0) {
    AppendNumber(text, when.hour, kHour);
  }
  return Text(std::move(text));
}

}  // namespace lirato
