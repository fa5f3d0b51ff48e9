/*
 * Checks the whole Mandarin chain end to end through the shared front end, comparing each text's
 * pinyin line with the expected one. The cases cover readings chosen by the word around a
 * character, numbers and symbols read as Chinese, and Latin words in lower case. They also cover
 * characters that are dropped, and long input whose output must stay bounded and be made only of
 * syllables the dictionary knows.
 */
#include "service/mandarin/mandarin_front_end.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;
using testing::FrontEnd;
using testing::Pinyin;

// Appends text to itself times times, so a count of zero or less gives an empty string.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(MandarinFrontEnd, ReadsSentencesByWordsAndNumbersAsChinese) {
  ExpectPinyin({{"我去银行取了3.5万元", "wo3 qu4 yin2 hang2 qu3 le5 san1 dian3 wu3 wan4 yuan2"},
                {"价格：１００元", "jia4 ge2 yi4 bai3 yuan2"},
                {"他长大了，重新学音乐。", "ta1 zhang3 da4 le5 chong2 xin1 xue2 yin1 yue4"},
                {"这个很便宜", "zhe4 ge5 hen3 pian2 yi5"},
                {"增长了20%", "zeng1 zhang3 le5 bai3 fen1 zhi1 er4 shi2"},
                {"女儿", "nv3 er2"}});
}

TEST(MandarinFrontEnd, LatinWordsStandAsThemselvesInLowerCase) {
  ExpectPinyin({{"我用CPU", "wo3 yong4 cpu"}, {"ＡＢＣ", "abc"}, {"iPhone和Mac", "iphone he2 mac"},
                {"A股", "a gu3"}, {"iPhone15", "iphone shi2 wu3"}, {"I don't know", "i don't know"}});
}

TEST(MandarinFrontEnd, ControlCharactersAndCharactersWithNoReadingAreNotSpelledOut) {
  ExpectPinyin({{"\x01" "100000S你好", "shi2 wan4 s ni3 hao3"}, {"你好😀", "ni3 hao3"}, {"\uE000\U0010FFFF", ""},
                {"\xFF\xFE", ""}, {"", ""}, {"。，！", ""}});
}

TEST(MandarinFrontEnd, HostileInputGivesBoundedWellFormedOutput) {
  const std::string digits(100000, '7');
  const std::string repeated = Repeat("银行", 10000);
  const std::string unpunctuated = Repeat("我们今天去公园散步然后回家吃饭", 2000);
  // Each text is built to strain the reader: 100000 digits, 10000 copies of one word, and 2000
  // copies of a sentence with no punctuation to break it.
  for (const std::string* text : {&digits, &repeated, &unpunctuated}) {
    const std::vector<Word> words = FrontEnd().Read(*text);
    std::size_t syllables = 0;
    for (const Word& word : words) {
      for (const std::string& syllable : word.syllables) {
        ASSERT_TRUE(FrontEnd().Dictionary().IsKnownSyllable(syllable)) << syllable;
        ++syllables;
      }
    }
    EXPECT_GT(syllables, 0u);
    // The bound is two syllables per input byte, so for the 100000 sevens at most 200000 syllables
    // may come out.
    EXPECT_LE(syllables, 2 * text->size());
  }
  // A run of digits that long is read digit by digit.
  EXPECT_EQ(Pinyin(std::string(20, '7')), Repeat("qi1 ", 19) + "qi1");
}

}  // namespace
}  // namespace lirato::service::mandarin
