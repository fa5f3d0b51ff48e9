/*
 * Tests SegmentWords, which cuts code points into Chinese words with their dictionary readings,
 * Latin words, pauses and stops, using the table built for the tests. Shape flattens the result
 * into one string so that each case is a single comparison. The last test checks that any cut
 * covers the text exactly once, with one syllable per character.
 */
#include "service/mandarin/segment_words.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

// The words and their kinds, as "银行=yin2 hang2|,|cpu".
std::string Shape(const std::vector<Word>& words) {
  std::string out;
  for (const Word& word : words) {
    if (!out.empty()) out += "|";
    switch (word.kind) {
      case WordKind::Chinese: {
        out += testing::Utf8(word.text) + "=";
        for (std::size_t i = 0; i < word.syllables.size(); ++i) out += (i ? " " : "") + word.syllables[i];
        break;
      }
      case WordKind::Latin: out += "latin:" + testing::Utf8(word.text); break;
      case WordKind::Pause: out += ","; break;
      case WordKind::Stop: out += "."; break;
    }
  }
  return out;
}

TEST(SegmentWords, WordsTakeTheirDictionaryReading) {
  struct Case {
    std::string_view text;
    std::string_view words;
  };
  for (const Case& c : {Case{"我去银行", "我=wo3|去=qu4|银行=yin2 hang2"},
                        {"重新开始", "重新=chong2 xin1|开始=kai1 shi3"},
                        {"音乐", "音乐=yin1 yue4"},
                        {"睡觉", "睡觉=shui4 jiao4"},
                        // a character outside any word: its most common reading
                        {"行", "行=xing2"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(SegmentWords(testing::Points(c.text), testing::Dictionary())), c.words);
  }
}

TEST(SegmentWords, LatinWordsPausesAndStops) {
  struct Case {
    std::string_view text;
    std::string_view words;
  };
  for (const Case& c : {Case{"用CPU", "用=yong4|latin:CPU"}, {"iPhone银行", "latin:iPhone|银行=yin2 hang2"},
                        // apostrophes between letters stay in the word, ’ as '
                        {"I don't", "latin:I|latin:don't"}, {"it’s", "latin:it's"}, {"'a'", ",|latin:a|,"},
                        {"a''b", "latin:a|,|latin:b"},
                        {"好，好。", "好=hao3|,|好=hao3|."}, {"好，。！好", "好=hao3|.|好=hao3"},
                        {"a b", "latin:a|latin:b"}, {"好\n好", "好=hao3|.|好=hao3"}, {"  ", ""}, {"", ""},
                        {"、", ","}, {"[好]", ",|好=hao3|,"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(SegmentWords(testing::Points(c.text), testing::Dictionary())), c.words);
  }
}

TEST(SegmentWords, EveryIdeographIsCoveredOnce) {
  // Whatever the cut, the characters of the words give the text back, each with one syllable.
  for (const std::string_view text : {"中华人民共和国成立了", "研究生命的起源", "结婚的和尚未结婚的", "一一一一一一一"}) {
    SCOPED_TRACE(text);
    std::string joined;
    for (const Word& word : SegmentWords(testing::Points(text), testing::Dictionary())) {
      joined += testing::Utf8(word.text);
      // A word's text is held as code points, so one syllable per character means the two sizes
      // match.
      EXPECT_EQ(word.syllables.size(), word.text.size());
    }
    EXPECT_EQ(joined, text);
  }
}

}  // namespace
}  // namespace lirato::service::mandarin
