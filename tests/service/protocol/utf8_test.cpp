/*
 * Tests the UTF-8 helpers. IsValidUtf8 is checked against the edges of each encoded length and the
 * forms UTF-8 forbids. CountCodePoints must count characters, not bytes. DecodeUtf8 must give one
 * U+FFFD per bad byte, and EncodeUtf8 must invert DecodeUtf8 on valid text while writing U+FFFD
 * for values with no UTF-8 form.
 */
#include "service/protocol/utf8.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedText) {
  // Each sample sits on a boundary: the first and last two-byte values, the first three-byte
  // value, the last value before the surrogates and the first after them, the first and last
  // four-byte values, and U+FFFD itself.
  for (const std::string good : {"", "abc", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80",
                                 "\xED\x9F\xBF", "\xEE\x80\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
                                 "\xEF\xBF\xBD"}) {
    SCOPED_TRACE(testing::PrintToString(good));
    EXPECT_TRUE(IsValidUtf8(good));
  }
}

TEST(IsValidUtf8, RejectsOverlongsSurrogatesOutOfRangeAndTruncation) {
  for (const std::string bad : {
           "\x80",              // lone continuation
           "\xC0\x80",          // overlong NUL
           "\xC1\xBF",          // overlong
           "\xE0\x9F\xBF",      // overlong three-byte
           "\xF0\x8F\xBF\xBF",  // overlong four-byte
           "\xED\xA0\x80",      // surrogate U+D800
           "\xED\xBF\xBF",      // surrogate U+DFFF
           "\xF4\x90\x80\x80",  // above U+10FFFF
           "\xF5\x80\x80\x80", "\xFF", "\xFE",
           "\xE4\xBD",          // truncated at the end
           "\xE4\x41\xA0",      // continuation replaced by ASCII
           "ab\xC3",            // truncated after ASCII
           "\xC4\xE3\xBA\xC3",  // GBK bytes of 你好
       }) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_FALSE(IsValidUtf8(bad));
  }
}

TEST(CountCodePoints, CountsCharactersNotBytes) {
  EXPECT_EQ(CountCodePoints(""), 0u);
  // One ASCII byte, one three-byte character and one four-byte character make 8 bytes and 3 code
  // points.
  EXPECT_EQ(CountCodePoints("a\xE4\xBD\xA0\xF0\x90\x80\x80"), 3u);
}

TEST(DecodeUtf8, GivesCodePointsAndOneReplacementPerBadByte) {
  struct Case {
    std::string bytes;
    std::u32string points;
  };
  // Each bad byte becomes its own U+FFFD, so a cut three-byte character gives two and an encoded
  // surrogate gives three. A NUL byte is kept as a code point, so the decoded length never exceeds
  // the byte count.
  for (const Case& c : {Case{"", U""}, {"a\xE4\xBD\xA0", U"a你"}, {"\xF0\x9F\x98\x80", U"\U0001F600"},
                        {"\xE4\xBD", U"\uFFFD\uFFFD"}, {"\xC0\x80x", U"\uFFFD\uFFFDx"},
                        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"}, {std::string("\0", 1), std::u32string(1, U'\0')}}) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(DecodeUtf8(c.bytes), c.points);
    EXPECT_LE(DecodeUtf8(c.bytes).size(), c.bytes.size());
  }
}

TEST(EncodeUtf8, IsTheInverseOfDecodingForWellFormedText) {
  // Round-tripping covers the ends of the two-, three- and four-byte ranges in a single string.
  for (const std::string text : {"", "abc", "你好", "\xF0\x9F\x98\x80", "\xC2\x80\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF"}) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  }
  // What has no UTF-8 form is written as U+FFFD.
  EXPECT_EQ(EncodeUtf8(U"\xD800"), "\xEF\xBF\xBD");
  EXPECT_EQ(EncodeUtf8(std::u32string(1, char32_t{0x110000})), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace lirato::service
