/*
 * Tests NormalizeText on code points taken from UTF-8 literals and turned back, so each row is a
 * text before and after. Full-width forms and the ideographic space fold to their plain forms, and
 * control characters other than tab, CR and LF are dropped. Each run of characters with no reading
 * becomes a single 、 pause. HasSomethingToRead must say false for text made only of white space,
 * controls and such characters.
 */
#include "service/mandarin/normalize_text.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

struct Case {
  std::string_view text;
  std::string_view expected;
};

TEST(NormalizeText, FoldsFullWidthFormsAndTheIdeographicSpace) {
  for (const Case& c : {Case{"价格：１００元", "价格:100元"}, {"ＡＢｃ！～", "ABc!~"}, {"你\u3000好", "你 好"},
                        {"\uFF01\uFF5E", "!~"},
                        // just outside the folded block: kept as they are
                        {"\uFF5F\uFF60", "\uFF5F\uFF60"}, {"￥5", "￥5"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testing::Utf8(NormalizeText(testing::Points(c.text))), c.expected);
  }
}

TEST(NormalizeText, DropsControlCharactersButTabAndLineEnds) {
  for (const Case& c : {Case{"\x01" "100000S你好", "100000S你好"}, {"\x01" "99P", "99P"},
                        {std::string_view("a\0b", 3), "ab"}, {"a\x1B[31mb", "a[31mb"}, {"a\x7F" "b", "ab"},
                        {"a\u0085b\u009Fc", "abc"}, {"a\tb\r\nc", "a\tb\r\nc"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testing::Utf8(NormalizeText(testing::Points(c.text))), c.expected);
  }
}

TEST(NormalizeText, CharactersWithNoReadingBecomeOnePause) {
  // A run of unreadable characters of mixed kinds collapses to one 、, and bytes that are not valid
  // UTF-8, a cut multi-byte sequence included, count among them, as do Cyrillic and kana letters.
  for (const Case& c : {Case{"你😀好", "你、好"}, {"😀😀\uE000\U000F0000好", "、好"}, {"a\u0378b", "a、b"},
                        {"\xFF\xFE你", "、你"}, {"\xE4\xBD", "、"}, {"Привет你", "、你"}, {"あ你", "、你"},
                        // kept: what is read or is punctuation
                        {"25℃，“好”。", "25℃,“好”。"}, {"€5₩6£7", "€5₩6£7"}, {"°×÷", "°×÷"}, {"𠀀", "𠀀"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(testing::Utf8(NormalizeText(testing::Points(c.text))), c.expected);
  }
}

TEST(HasSomethingToRead, WhiteSpaceControlsAndCharactersWithNoReadingAreNothing) {
  struct Row {
    std::string_view text;
    bool something;
  };
  // Zero-width and no-break spaces count as white space here, while one readable character
  // anywhere, even a lone punctuation mark beside an emoji, makes the answer true.
  for (const Row& r : {Row{"", false}, {"   ", false}, {"\t\r\n", false}, {"\u3000\u00A0\u2003\u200B\uFEFF", false},
                       {"\x01\x7F\u0085", false}, {"😀🎉", false}, {" 😀 \uE000", false}, {"\xFF\xFE", false},
                       {"Привет", false},
                       // something: a character, a letter, a digit, a symbol read as a word, punctuation
                       {" 你 ", true}, {"😀a", true}, {"7", true}, {"%", true}, {"。", true}, {"，😀", true}}) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(HasSomethingToRead(testing::Points(r.text)), r.something);
  }
}

}  // namespace
}  // namespace lirato::service::mandarin
