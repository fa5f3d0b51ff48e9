/*
 * Checks the byte-string helpers. Lengths count zero bytes, BytesLeft and BytesMid clamp every
 * out-of-range start and count instead of failing, and BytesConcat and BytesEqual treat embedded
 * zeros as ordinary bytes. Only BytesToText stops at the first zero byte. BytesFromMemory makes a
 * copy and gives an empty result on a null pointer or a length that is not positive.
 */
#include "text/bytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text/slice.h"

namespace lirato {
namespace {

using namespace std::string_literals;

// The helper takes a std::string so that the "s" literals keep their embedded zero bytes; a plain
// char pointer would end the bytes at the first zero.
Bytes B(std::string bytes) { return Bytes(std::move(bytes)); }

TEST(Bytes, KeepZeroBytes) {
  const Bytes bytes = B("A\0B"s);
  EXPECT_EQ(BytesLength(bytes), 3);
  EXPECT_EQ(BytesLength(Bytes()), 0);
}

TEST(BytesLeft, ClampsTheCount) {
  const Bytes bytes = B("ab\0d"s);
  // Counts at or below zero give nothing, and counts past the length give all four bytes,
  // including the zero at index 2. For example, n = 3 gives "ab\0" and n = 5 gives "ab\0d".
  const std::pair<int32_t, std::string> cases[] = {
      {INT32_MIN, ""}, {-1, ""}, {0, ""}, {2, "ab"}, {3, "ab\0"s}, {4, "ab\0d"s}, {5, "ab\0d"s}, {INT32_MAX, "ab\0d"s},
  };
  for (const auto& [n, expected] : cases) {
    SCOPED_TRACE(n);
    EXPECT_EQ(BytesLeft(bytes, n).str(), expected);
  }
}

TEST(BytesMid, ClampsStartAndCount) {
  struct Case {
    int32_t start;
    int32_t n;
    std::string expected;
  };
  // The start is one-based. Start 1 with n 3 gives "abc", and any start below 1 (0, -5, INT32_MIN)
  // is raised to 1. Start 6 with n 5 gives only the last byte "f". A start past the end, or a
  // count of zero or less, gives empty, and INT32_MAX as the count takes the rest without
  // overflowing.
  const Case cases[] = {
      {1, 3, "abc"},  {2, 3, "bcd"},         {0, 3, "abc"},     {-5, 3, "abc"},  {INT32_MIN, 2, "ab"},
      {6, 5, "f"},    {7, 1, ""},            {INT32_MAX, 1, ""}, {2, 0, ""},      {2, -1, ""},
      {2, INT32_MIN, ""}, {2, INT32_MAX, "bcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start=" << c.start << " n=" << c.n);
    EXPECT_EQ(BytesMid(B("abcdef"), c.start, c.n).str(), c.expected);
  }
}

// The same start of 0 that BytesMid raises to 1 makes TextMid return empty, so the two must not be
// swapped for each other.
TEST(BytesMid, ClampsAStartBelowOneWhereTextMidGivesEmpty) {
  EXPECT_EQ(BytesMid(B("abcdef"), 0, 3).str(), "abc");
  EXPECT_EQ(TextMid("abcdef", 0, 3).str(), "");
}

TEST(BytesConcat, JoinsInOrder) {
  EXPECT_TRUE(BytesConcat(Bytes(), Bytes()).empty());
  EXPECT_EQ(BytesConcat(B("a\0"s), B("\0b"s)).str(), "a\0\0b"s);
  EXPECT_EQ(BytesConcat(Bytes(), B("x")).str(), "x");
  EXPECT_EQ(BytesConcat(B("x"), Bytes()).str(), "x");
}

TEST(BytesEqual, ComparesLengthAndEveryByte) {
  EXPECT_TRUE(BytesEqual(Bytes(), B("")));
  EXPECT_TRUE(BytesEqual(B("a\0b"s), B("a\0b"s)));
  EXPECT_FALSE(BytesEqual(B("a\0"s), B("a")));
  EXPECT_FALSE(BytesEqual(B("a\0b"s), B("a\0c"s)));
  // An empty value and a single zero byte differ because the length is compared first.
  EXPECT_FALSE(BytesEqual(Bytes(), B("\0"s)));
}

TEST(BytesToText, StopsAtTheFirstZeroByte) {
  // In "\xB0\xA1\0\xB0" the text ends at the zero even though a byte follows it, and a leading
  // zero gives empty text.
  const std::pair<std::string, std::string> cases[] = {
      {"A\0B"s, "A"}, {"AB", "AB"}, {"\0AB"s, ""}, {"", ""}, {"\xB0\xA1\0\xB0"s, "\xB0\xA1"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    EXPECT_EQ(BytesToText(B(bytes)).str(), expected);
  }
}

TEST(BlankBytes, GivesZeroBytes) {
  EXPECT_TRUE(BlankBytes(INT32_MIN).empty());
  EXPECT_TRUE(BlankBytes(0).empty());
  EXPECT_EQ(BlankBytes(3).str(), "\0\0\0"s);
}

TEST(BytesFromMemory, CopiesTheBuffer) {
  const char buffer[] = {'x', '\0', '\xFF', 'y'};
  const Bytes copy = BytesFromMemory(buffer, 4);
  EXPECT_EQ(copy.str(), std::string(buffer, 4));
  // The data pointer must differ from the buffer, which shows the result owns its own copy.
  EXPECT_NE(static_cast<const void*>(copy.data()), static_cast<const void*>(buffer));
  EXPECT_TRUE(BytesFromMemory(buffer, 0).empty());
  EXPECT_TRUE(BytesFromMemory(buffer, -1).empty());
  // A null pointer with a positive length yields empty rather than a read.
  EXPECT_TRUE(BytesFromMemory(nullptr, 4).empty());
}

TEST(TextToBytes, HasNoTerminator) {
  EXPECT_TRUE(TextToBytes("").empty());
  EXPECT_EQ(TextToBytes("\xD3\xEF" "A").str(), "\xD3\xEF" "A");
  EXPECT_EQ(BytesToText(TextToBytes("\xD3\xEF" "A")).str(), "\xD3\xEF" "A");
}

}  // namespace
}  // namespace lirato
