/*
 * Exercises UrlEncode through its three inputs: the text, the flag that keeps a set of plain
 * bytes, and the flag that escapes the UTF-8 form of GBK text. A table of fixed cases covers the
 * flag combinations, and a loop checks every nonzero single byte against a reference kept set. A
 * round trip shows that UTF-8 output is escapes only. GBK inputs are built from UTF-8 literals
 * with Gbk.
 */
#include "text/url_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_page.h"

namespace lirato {
namespace {

TEST(UrlEncode, EmptyTextGivesEmpty) {
  EXPECT_EQ(UrlEncode(""), Text());
  EXPECT_EQ(UrlEncode("", false, true), Text());
  EXPECT_EQ(UrlEncode("", true, true), Text());
}

TEST(UrlEncode, Examples) {
  struct Case {
    std::string text;
    bool keepAlnum;
    bool useUtf8;
    std::string expected;
  };
  const Case cases[] = {
      {Gbk("语音").str(), false, true, "%E8%AF%AD%E9%9F%B3"},
      {Gbk("语音").str(), false, false, "%D3%EF%D2%F4"},
      {Gbk("语音").str(), true, true, "%E8%AF%AD%E9%9F%B3"},
      {"Az09", false, false, "%41%7A%30%39"},
      {"Az09", true, false, "Az09"},
      {"Az09", true, true, "Az09"},
      {"a b-c_d/e.f~", true, false, "a%20b-c%5Fd%2Fe.f%7E"},
      {"\n", false, false, "%0A"},
      {"\n", true, true, "%0A"},
      {"+*", true, false, "%2B%2A"},
      {"\xFF\x80", false, false, "%FF%80"},
  };
  for (const Case& c : cases) {
    // Labels any failure in the loop with the expected string, so the failing case can be found.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(UrlEncode(c.text, c.keepAlnum, c.useUtf8), Text(c.expected));
  }
}

// The kept set is exactly "-", ".", digits and ASCII letters; everything else is escaped.
TEST(UrlEncode, KeepAlnumKeepsExactlyTheReferenceSet) {
  const auto reference = [](int b) {
    return b == 0x2D || b == 0x2E || (b >= 0x30 && b <= 0x39) || (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A);
  };
  const char* digits = "0123456789ABCDEF";
  // Byte 0 is not checked; the loop covers 1 to 255.
  for (int b = 1; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string one(1, static_cast<char>(b));
    // Builds the uppercase escape by hand, so 0x2F gives digits[2] and digits[15], which is "%2F".
    const std::string escaped = std::string("%") + digits[b >> 4] + digits[b & 15];
    EXPECT_EQ(UrlEncode(one, true).str(), reference(b) ? one : escaped);
    // Without keepAlnum every byte is escaped, letters and digits included.
    EXPECT_EQ(UrlEncode(one, false).str(), escaped);
  }
}

// With useUtf8 the escapes are those of the UTF-8 bytes, and the result never holds
// anything but the escapes: decoding them gives the UTF-8 form back.
TEST(UrlEncode, Utf8EscapesDecodeToTheUtf8Form) {
  const Text text = Gbk("中文 text, 标点。€");
  const std::string encoded = UrlEncode(text, false, true).str();
  // Each escape is three characters, and the check that each group starts with '%' then proves
  // nothing else is present.
  ASSERT_EQ(encoded.size() % 3, 0u);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); i += 3) {
    ASSERT_EQ(encoded[i], '%');
    // Turns the two hex digits after '%' into the byte they spell, read in base 16.
    decoded.push_back(static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16)));
  }
  EXPECT_EQ(decoded, "中文 text, 标点。€");
}

}  // namespace
}  // namespace lirato
