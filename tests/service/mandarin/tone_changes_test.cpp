#include "service/mandarin/tone_changes.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;

TEST(ToneChanges, YiBeforeEachTone) {
  ExpectPinyin({{"一天", "yi4 tian1"}, {"一年", "yi4 nian2"}, {"一碗", "yi4 wan3"}, {"一件", "yi2 jian4"},
                {"一个", "yi2 ge4"}, {"一天一夜", "yi4 tian1 yi2 ye4"}});
}

TEST(ToneChanges, YiKeepsItsToneInNumbersOrdinalsAndAtTheEnd) {
  ExpectPinyin({{"一", "yi1"}, {"十一", "shi2 yi1"}, {"第一", "di4 yi1"}, {"一九九八年", "yi1 jiu3 jiu3 ba1 nian2"},
                {"统一", "tong3 yi1"}, {"一，二", "yi1 er4"}, {"101", "yi4 bai3 ling2 yi1"},
                {"1.5", "yi1 dian3 wu3"}, {"1.5万", "yi1 dian3 wu3 wan4"}, {"1+1=2", "yi1 jia1 yi1 deng3 yu2 er4"},
                {"有一点累", "you3 yi4 dian3 lei4"}, {"一点儿", "yi4 dian3 er5"}});
}

// Digits become 一 before the dictionary sees them, and a word it knows (一年, 一日, 一倍,
// 一比) would give them the tone of an amount.
TEST(ToneChanges, YiWrittenForADigitKeepsItsTone) {
  ExpectPinyin({{"2021年", "er4 ling2 er4 yi1 nian2"}, {"10月1日", "shi2 yue4 yi1 ri4"}, {"3月1号", "san1 yue4 yi1 hao4"},
                {"1.1倍", "yi1 dian3 yi1 bei4"}, {"2.4.1版", "er4 dian3 si4 dian3 yi1 ban3"},
                {"按1:1混合", "an4 yi1 bi3 yi1 hun4 he2"}, {"1:1平", "yi1 bi3 yi1 ping2"},
                {"以2:1获胜", "yi3 er4 bi3 yi1 huo4 sheng4"},
                // amounts, a quarter hour and a month's count keep their change
                {"1000元", "yi4 qian1 yuan2"}, {"112:108击败", "yi4 bai3 yi1 shi2 er4 bi3 yi4 bai3 ling2 ba1 ji1 bai4"},
                {"三点一刻", "san1 dian3 yi2 ke4"}, {"每月一次", "mei3 yue4 yi2 ci4"}, {"唯一一次", "wei2 yi1 yi2 ci4"}});
}

// A neutral-tone syllable after 一 takes yi2, as a fourth tone does; the dictionary has
// none such after a lone 一, so the words are made here.
TEST(ToneChanges, YiBeforeANeutralTone) {
  const auto read = ApplyToneChanges({{WordKind::Chinese, U"一", {"yi1"}}, {WordKind::Chinese, U"个", {"ge5"}}});
  EXPECT_EQ(read[0].syllables, (std::vector<std::string>{"yi2"}));
  // 一 inside a two-character word after another word: the word's reading stands.
  ExpectPinyin({{"完全一样", "wan2 quan2 yi2 yang4"}, {"他们不一样", "ta1 men5 bu4 yi2 yang4"}});
}

TEST(ToneChanges, YiBetweenARepeatedVerbIsNeutral) {
  ExpectPinyin({{"看一看", "kan4 yi5 kan4"}, {"想一想", "xiang3 yi5 xiang3"}});
}

TEST(ToneChanges, Bu) {
  ExpectPinyin({{"不去", "bu2 qu4"}, {"不是", "bu2 shi4"}, {"不好", "bu4 hao3"}, {"不来", "bu4 lai2"},
                {"不吃", "bu4 chi1"}, {"不", "bu4"}, {"我不", "wo3 bu4"}, {"是不是", "shi4 bu5 shi4"},
                {"去不去", "qu4 bu5 qu4"}, {"好不好", "hao3 bu5 hao3"}});
}

TEST(ToneChanges, OtherWordsAreLeftAsTheyAre) {
  std::vector<Word> words{{WordKind::Chinese, U"银行", {"yin2", "hang2"}}, {WordKind::Pause, {}, {}},
                          {WordKind::Latin, U"cpu", {}}};
  EXPECT_EQ(ApplyToneChanges(words), words);
  EXPECT_TRUE(ApplyToneChanges({}).empty());
}

}  // namespace
}  // namespace lirato::service::mandarin
