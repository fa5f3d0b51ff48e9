#include "service/utf8.h"

#include <gtest/gtest.h>

namespace lirato::service {
namespace {

TEST(IsValidUtf8, AcceptsWellFormedText) {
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
  EXPECT_EQ(CountCodePoints("a\xE4\xBD\xA0\xF0\x90\x80\x80"), 3u);
}

}  // namespace
}  // namespace lirato::service
