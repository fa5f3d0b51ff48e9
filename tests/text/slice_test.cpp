/*
 * Checks the byte-level helpers from text/slice.h. Text ends at the first zero byte, length counts
 * bytes, concatenation keeps order, comparison orders unsigned bytes, and case-insensitive
 * equality folds ASCII letters only. The left, right and mid slices clamp their counts at the
 * int32 extremes. Each test runs a table of inputs through one helper and compares the `str()`
 * result.
 */
#include "text/slice.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace lirato {
namespace {

using namespace std::string_literals;

// An embedded zero cuts the text whether it comes from a std::string, from a three-byte
// string_view or is appended with +. A null pointer gives the empty text.
TEST(Text, EndsAtAZeroByteLikeAPlatformString) {
  EXPECT_EQ(Text("a\0b"s).str(), "a");
  EXPECT_EQ(Text(std::string_view("a\0b", 3)).str(), "a");
  EXPECT_EQ((Text("x") + std::string_view("y\0z", 3)).str(), "xy");
  EXPECT_EQ(Text(static_cast<const char*>(nullptr)).str(), "");
}

TEST(TextLength, CountsBytes) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength("\xD3\xEF\xD2\xF4"), 4);  // two Chinese characters
}

TEST(TextConcat, JoinsInOrder) {
  EXPECT_EQ(TextConcat({}).str(), "");
  EXPECT_EQ(TextConcat({"a"}).str(), "a");
  EXPECT_EQ(TextConcat({"a", "", "b", Text("c"), ""}).str(), "abc");
  EXPECT_EQ(TextConcat({"", ""}).str(), "");
}

// "\xB0" versus "a" gives 1, so bytes compare as unsigned: 0xB0 is above 0x61. "B" versus "a"
// gives -1, so no case folding happens: 0x42 is below 0x61.
TEST(TextCompare, OrdersByUnsignedBytes) {
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  const Case cases[] = {
      {"", "", 0},       {"a", "a", 0},    {"a", "", 1},       {"", "a", -1},          {"ab", "abc", -1},
      {"abd", "abc", 1}, {"a", "b", -1},   {"\xB0", "a", 1},   {"\xB0\xA1", "\xB0\xA2", -1}, {"B", "a", -1},
      {"zz", "\x81", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b));
    EXPECT_EQ(TextCompare(c.a, c.b), c.expected);
    // Swapping the operands must negate the result, which pins results to exactly -1, 0 or 1.
    EXPECT_EQ(TextCompare(c.b, c.a), -c.expected);
  }
}

// "[" with "{" and "@" with "`" differ by 0x20, like upper and lower letters do, but they are not
// letters and must stay unequal.
TEST(TextEqualsIgnoreCase, FoldsAsciiLettersOnly) {
  struct Case {
    std::string a;
    std::string b;
    bool expected;
  };
  const Case cases[] = {
      {"", "", true},
      {"Content-Type", "content-TYPE", true},
      {"Content-Type", "Content-Typ", false},
      {"a", "b", false},
      {"[", "{", false},
      {"@", "`", false},
      {"A\x81\x41" "A", "a\x81\x41" "a", true},
      // Two-byte characters compare as whole units, trail bytes included.
      {"\x81\x41", "\x81\x61", false},
      {"\xC1", "\xE1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b));
    EXPECT_EQ(TextEqualsIgnoreCase(c.a, c.b), c.expected);
    // Each row is checked in both directions, so the folding must be symmetric.
    EXPECT_EQ(TextEqualsIgnoreCase(c.b, c.a), c.expected);
  }
}

// Checks all 127 × 127 = 16129 byte pairs. Byte zero is left out because a Text ends there.
// std::tolower in the default locale folds only A to Z.
TEST(TextEqualsIgnoreCase, AgreesWithCaseFoldingOverAllSingleBytes) {
  for (int a = 1; a < 0x80; ++a) {
    for (int b = 1; b < 0x80; ++b) {
      const bool expected = std::tolower(a) == std::tolower(b);
      if (TextEqualsIgnoreCase(std::string(1, static_cast<char>(a)), std::string(1, static_cast<char>(b))) !=
          expected) {
        // Stops at the first disagreement so that one fault does not produce thousands of
        // failures.
        ADD_FAILURE() << a << " " << b;
        return;
      }
    }
  }
}

// Zero or a negative count gives the empty text, and a count past the length gives the whole text,
// up to INT32_MIN and INT32_MAX.
TEST(TextLeftRight, TakeAtMostNBytes) {
  const std::pair<int32_t, std::string> left[] = {
      {INT32_MIN, ""}, {-1, ""}, {0, ""}, {1, "a"}, {3, "abc"}, {5, "abc"}, {INT32_MAX, "abc"},
  };
  for (const auto& [n, expected] : left) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TextLeft("abc", n).str(), expected);
  }
  const std::pair<int32_t, std::string> right[] = {
      {INT32_MIN, ""}, {-1, ""}, {0, ""}, {1, "c"}, {3, "abc"}, {5, "abc"}, {INT32_MAX, "abc"},
  };
  for (const auto& [n, expected] : right) {
    SCOPED_TRACE(n);
    EXPECT_EQ(TextRight("abc", n).str(), expected);
  }
  EXPECT_EQ(TextLeft("ab", 5).str(), "ab");
  EXPECT_EQ(TextLeft("", 1).str(), "");
  EXPECT_EQ(TextRight("", 1).str(), "");
  // Byte-based: a two-byte character may be cut.
  EXPECT_EQ(TextLeft("\xD3\xEF\xD2\xF4", 3).str(), "\xD3\xEF\xD2");
  EXPECT_EQ(TextRight("\xD3\xEF\xD2\xF4", 3).str(), "\xEF\xD2\xF4");
}

// The start is 1-based: {2, 3} gives "bcd". A start below 1 or past the last byte gives empty
// rather than being clamped, and so does a count of zero or less. {4, INT32_MAX} gives "def", so
// the count is cut at the end without start plus count overflowing.
TEST(TextMid, GivesEmptyOutsideTheText) {
  struct Case {
    int32_t start;
    int32_t n;
    std::string expected;
  };
  const Case cases[] = {
      {1, 3, "abc"}, {2, 3, "bcd"},   {6, 1, "f"},           {6, 5, "f"},           {4, INT32_MAX, "def"},
      {0, 3, ""},    {-5, 3, ""},     {INT32_MIN, 3, ""},    {7, 1, ""},            {INT32_MAX, 1, ""},
      {2, 0, ""},    {2, -1, ""},     {2, INT32_MIN, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start=" << c.start << " n=" << c.n);
    EXPECT_EQ(TextMid("abcdef", c.start, c.n).str(), c.expected);
  }
  EXPECT_EQ(TextMid("", 1, 1).str(), "");
}

}  // namespace
}  // namespace lirato
