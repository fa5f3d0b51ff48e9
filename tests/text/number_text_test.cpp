/*
 * Tests the number and character helpers: CharCode and CharFromCode convert between a signed first
 * byte and a one-byte text, HexText writes a 32-bit value in upper-case hex, NumberToText formats
 * a double, and TextToInt reads a leading integer. Each test is a table of inputs and exact
 * expected outputs.
 */
#include "text/number_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace lirato {
namespace {

// The first byte is read as a signed char, so 0xFF gives 255 - 256 = -1. An empty text gives 0,
// and later bytes are ignored.
TEST(CharCode, IsTheFirstByteAsASignedValue) {
  const std::pair<std::string, int32_t> cases[] = {
      {"", 0}, {"A", 65}, {"AB", 65}, {"\x7F", 127}, {"\x80", -128}, {"\xFF", -1}, {"\xB0\xA1", -80},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(CharCode(text), expected);
  }
}

// Only the low byte counts: 321 = 256 + 65 gives "A", and -80 has low byte 0xB0. A low byte of
// zero, as in 0, 256 and INT32_MIN, gives an empty text.
TEST(CharFromCode, TakesTheLowEightBits) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, ""},     {256, ""},      {65, "A"},         {321, "A"},        {-1, "\xFF"},
      {0xB0, "\xB0"}, {-80, "\xB0"}, {INT32_MIN, ""}, {INT32_MAX, "\xFF"},
  };
  for (const auto& [code, expected] : cases) {
    SCOPED_TRACE(code);
    EXPECT_EQ(CharFromCode(code).str(), expected);
  }
}

TEST(CharFromCode, UndoesCharCode) {
  // Code 0 gives an empty text rather than one byte, so the loop skips it.
  for (int32_t code = -128; code <= 127; ++code) {
    if (code == 0) continue;
    EXPECT_EQ(CharCode(CharFromCode(code)), code);
  }
}

// Negative values print as their 32-bit two's complement: -255 is 0xFFFFFF01.
TEST(HexText, WritesUpperCaseHexOfTheTwosComplement) {
  const std::pair<int32_t, std::string> cases[] = {
      {0, "0"},          {10, "A"},         {15, "F"},         {16, "10"},        {255, "FF"},
      {0x1234abcd, "1234ABCD"}, {-1, "FFFFFFFF"}, {-255, "FFFFFF01"}, {INT32_MIN, "80000000"},
      {INT32_MAX, "7FFFFFFF"},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(HexText(value).str(), expected);
  }
}

// 1/3 prints thirteen 3s, and 2/3 rounds its thirteenth digit up to 7. A 13-digit whole number
// stays fixed while 1e13 switches to exponent form, as 0.0001 stays fixed and 0.00001 does not.
// The sign of -0.0 is kept.
TEST(NumberToText, WritesThirteenSignificantDigits) {
  const std::pair<double, std::string> cases[] = {
      {12.5, "12.5"},
      {3.0, "3"},
      {0.0, "0"},
      {-0.0, "-0"},
      {1.0 / 3.0, "0.3333333333333"},
      {2.0 / 3.0, "0.6666666666667"},
      {7 / 2.0, "3.5"},
      {8 / 2.0, "4"},
      {-2.5, "-2.5"},
      {2047 / 2.0, "1023.5"},
      {0.0001, "0.0001"},
      {123456.789, "123456.789"},
      {1234567890123.0, "1234567890123"},
      // Exponents carry at least three digits.
      {1e13, "1e+013"},
      {1e20, "1e+020"},
      {-1.5e20, "-1.5e+020"},
      {0.00001, "1e-005"},
      {1.25e-7, "1.25e-007"},
      {1e100, "1e+100"},
      {1.5e-300, "1.5e-300"},
  };
  for (const auto& [number, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(NumberToText(number).str(), expected);
  }
}

// Only the six listed white-space bytes are skipped, so 0x1C stops the read at 0. One sign must be
// followed at once by digits, and reading ends at the first non-digit, so "12.9" gives 12 and
// "0x1A" gives 0.
TEST(TextToInt, ReadsSignAndDigitsAfterWhiteSpace) {
  const std::pair<std::string, int32_t> cases[] = {
      {"", 0},
      {"abc", 0},
      {"42", 42},
      {"007", 7},
      {"  12ab", 12},
      {"\t\n\v\f\r 5", 5},
      {"\x1C" "5", 0},
      {"+7", 7},
      {"-42", -42},
      {"- 5", 0},
      {"--5", 0},
      {"+-5", 0},
      {"1 2", 1},
      {"0x1A", 0},
      {"12.9", 12},
      {"\xB0\xA1" "5", 0},
      // Full-width forms are folded first, the ideographic space included.
      {"\xA3\xB8\xA3\xB0\xA3\xB8\xA3\xB0", 8080},
      {"\xA1\xA1" "12", 12},
      {"\xA3\xAD\xA3\xB5", -5},
      {"\xA3\xAB" "5", 5},
      {"12\xA3\xB3", 123},
      {"\xA1\xA1\xA3\xAD" "3\xA3\xB4" "x", -34},
      // Beyond 32 bits the value wraps modulo 2^32.
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MIN},
      {"-2147483648", INT32_MIN},
      {"-2147483649", INT32_MAX},
      {"4294967295", -1},
      {"4294967296", 0},
      {"4294967297", 1},
      {"99999999999999999999", 1661992959},
  };
  // Values past 32 bits wrap modulo 2^32: 4294967296 gives 0, 4294967297 gives 1, and 2147483648
  // gives INT32_MIN.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(TextToInt(text), expected);
  }
}

// Each integer goes through NumberToText and back through TextToInt, so the two must agree on the
// digits written.
TEST(TextToInt, ReadsBackWhatNumberToTextWrites) {
  for (int32_t value : {0, 1, -1, 9, 10, 2000, -2000, 123456789, INT32_MAX, INT32_MIN + 1}) {
    EXPECT_EQ(TextToInt(NumberToText(value)), value);
  }
}

}  // namespace
}  // namespace lirato
