#include "app/body_text_gbk.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/bytes.h"
#include "text/code_page.h"

namespace lirato {
namespace {

// What the text layer's converter makes of the same text with CR LF line breaks.
Text Reference(std::u16string_view units) {
  std::string utf16le;
  for (const char16_t unit : units) {
    if (unit == u'\n') utf16le += std::string("\r\0", 2);
    utf16le += static_cast<char>(unit & 0xFF);
    utf16le += static_cast<char>(unit >> 8);
  }
  return Utf16ToAnsi(Bytes(std::move(utf16le)));
}

TEST(BodyTextToGbk, LineBreaksBecomeCrLf) {
  EXPECT_EQ(BodyTextToGbk(u"语\n音"), Gbk("语\r\n音"));
  EXPECT_EQ(BodyTextToGbk(u"\n\n"), Text("\r\n\r\n"));
  EXPECT_EQ(BodyTextToGbk(u""), Text());
}

TEST(BodyTextToGbk, CharactersOutsideGbkBecomeQuestionMarks) {
  EXPECT_EQ(BodyTextToGbk(u"语😀"), Text(Gbk("语") + "?"));
  EXPECT_EQ(BodyTextToGbk(u"a\u0E01"), Text("a?"));  // Thai
  // Invisible ones too: they count as one byte each, as in the job's text.
  EXPECT_EQ(BodyTextToGbk(u"a\u200Bb\uFEFFc\u00AD"), Text("a?b?c?"));
}

TEST(BodyTextToGbk, BaseAndMarkComposeAsTheConverterDoes) {
  EXPECT_EQ(BodyTextToGbk(u"e\u0301\n语"), Reference(u"e\u0301\n语"));
  EXPECT_EQ(BodyTextToGbk(u"e\u0301"), Gbk("é"));
}

// Every BMP character between neighbours that could join it: the fast table and the
// full converter must agree, including where a character composes with the one before.
TEST(BodyTextToGbk, AgreesWithTheConverterOnEveryBmpCharacter) {
  int mismatches = 0;
  for (char32_t c = 1; c < 0x10000 && mismatches < 10; ++c) {
    for (const char16_t* base : {u"a", u"语", u"\n"}) {
      std::u16string units = base;
      units += static_cast<char16_t>(c);
      units += u"e\n";
      if (BodyTextToGbk(units) != Reference(units)) {
        ++mismatches;
        ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(c) << " after U+" << static_cast<uint32_t>(base[0]);
      }
    }
  }
}

TEST(BodyTextToGbk, AgreesWithTheConverterOnMixedText) {
  std::mt19937 random(20190905);
  const std::u16string alphabet =
      u"语音合成。，、“”！？（）：；\n abcXYZ019ａｂ１２é§αβпр─┼①ⅰ々〆ぁアㄅ가\u00A0\u3000\uE000\uFF5E";
  for (int round = 0; round < 200; ++round) {
    std::u16string units;
    const int length = static_cast<int>(random() % 300);
    for (int i = 0; i < length; ++i) units += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(round);
    ASSERT_EQ(BodyTextToGbk(units), Reference(units));
  }
}

}  // namespace
}  // namespace lirato
