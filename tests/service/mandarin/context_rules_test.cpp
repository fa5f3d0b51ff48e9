/*
 * Checks the Mandarin front-end's rules for characters whose reading depends on their neighbours.
 * ExpectPinyin from the shared fixture compares the pinyin of a whole sentence, and ReadingOf
 * pulls the syllables of one word out of the front-end's output. Most tests pair sentences where a
 * rule applies with sentences where the same character keeps the dictionary's reading. Two tests
 * walk the rule tables, ContextRules() and NeighbourRules(), and check that each rule's reading
 * gives one syllable the dictionary knows for each character of its word.
 */
#include "service/mandarin/context_rules.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;

// A rule's reading: syllables the dictionary knows, one for each character of its word.
void ExpectOneKnownSyllablePerCharacter(std::string_view reading, std::size_t characters) {
  // Splits on single spaces and counts the pieces. "zhao3 bu4 zhao2" gives three syllables, each
  // checked against the dictionary.
  std::size_t syllables = 0;
  for (std::string_view rest = reading; !rest.empty(); ++syllables) {
    const std::size_t space = rest.find(' ');
    EXPECT_TRUE(testing::Dictionary().IsKnownSyllable(rest.substr(0, space))) << rest.substr(0, space);
    // When no space is left, the rest is dropped as a whole, ending the loop after the last
    // syllable.
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  EXPECT_EQ(syllables, characters);
}

TEST(ContextRules, De) {
  // 得 reads dei3 between a subject and a verb, de5 after a verb as a complement marker, and de2 on
  // its own.
  ExpectPinyin({{"我得走了", "wo3 dei3 zou3 le5"}, {"你得去", "ni3 dei3 qu4"}, {"他跑得快", "ta1 pao3 de5 kuai4"},
                {"说得好", "shuo1 de5 hao3"}, {"得", "de2"}});
}

TEST(ContextRules, DiAsAdverbialMarker) {
  // 地 reads de5 after an adverbial such as a doubled adjective, and di4 after a measure word.
  ExpectPinyin({{"慢慢地走", "man4 man4 de5 zou3"}, {"认真地说", "ren4 zhen1 de5 shuo1"},
                {"这块地", "zhe4 kuai4 di4"}});
}

TEST(ContextRules, ZheAndZhao) {
  // 着 reads zhao2 after 找, with or without 不 between, and zhe5 after 看.
  ExpectPinyin({{"找不着", "zhao3 bu4 zhao2"}, {"找着了", "zhao3 zhao2 le5"}, {"看着我", "kan4 zhe5 wo3"}});
}

TEST(ContextRules, LeAndLiao) {
  // 了 reads liao3 after 不 in a potential complement, with or without a full stop after it. In
  // "他不去了", 不 also changes tone to bu2 before the fourth-tone 去.
  ExpectPinyin({{"去不了", "qu4 bu4 liao3"}, {"走不了。", "zou3 bu4 liao3"}, {"我吃了", "wo3 chi1 le5"},
                {"他不去了", "ta1 bu2 qu4 le5"}});
}

TEST(ContextRules, ChangAndZhang) {
  // 长 reads zhang3 before 得 or 了 as a verb, and chang2 after 很.
  ExpectPinyin({{"他长得很高", "ta1 zhang3 de5 hen3 gao1"}, {"头发长了", "tou2 fa5 zhang3 le5"},
                {"很长", "hen3 chang2"}});
}

TEST(ContextRules, XingAndHang) {
  // 行 reads hang2 after a numeral or an ordinal, and xing2 alone or after a pronoun.
  ExpectPinyin({{"写三行字", "xie3 san1 hang2 zi4"}, {"第五行", "di4 wu3 hang2"}, {"行", "xing2"},
                {"你行", "ni3 xing2"}});
}

TEST(ContextRules, VerbsThatReadDifferentlyInCompounds) {
  ExpectPinyin({{"他教我游泳", "ta1 jiao1 wo3 you2 yong3"}, {"他是教师", "ta1 shi4 jiao4 shi1"},
                {"盛汤", "cheng2 tang1"}, {"茂盛", "mao4 sheng4"}, {"数星星", "shu3 xing1 xing5"},
                {"数学", "shu4 xue2"}, {"卷起", "juan3 qi3"}, {"第一卷", "di4 yi1 juan4"},
                {"味道太冲", "wei4 dao4 tai4 chong4"}, {"冲过去", "chong1 guo4 qu4"},
                {"轻轻地走了", "qing1 qing1 de5 zou3 le5"}});
}

TEST(ContextRules, NightAndDoseAsMeasureWordsAfterANumeral) {
  // After a numeral, 宿 reads xiu3 and 服 reads fu4. The numeral 一 then changes tone too: yi4 before
  // the third-tone xiu3 and yi2 before the fourth-tone fu4.
  ExpectPinyin({{"住了一宿", "zhu4 le5 yi4 xiu3"}, {"两宿", "liang3 xiu3"}, {"宿舍", "su4 she4"},
                {"他在这里宿", "ta1 zai4 zhe4 li3 su4"}, {"开了两服药", "kai1 le5 liang3 fu4 yao4"},
                {"一服药", "yi2 fu4 yao4"}, {"按时服药", "an4 shi2 fu2 yao4"}, {"服务", "fu2 wu4"},
                {"我服了", "wo3 fu2 le5"}});
}

TEST(ContextRules, SpellsOfWeatherAndIllnessAfterANumeral) {
  // 场 reads chang2 for rain, snow or illness after a numeral or 这, and chang3 for events such as
  // matches and films.
  ExpectPinyin({{"下了一场大雨", "xia4 le5 yi4 chang2 da4 yu3"}, {"下了三场雪", "xia4 le5 san1 chang2 xue3"},
                {"这场病", "zhe4 chang2 bing4"}, {"看了一场比赛", "kan4 le5 yi4 chang3 bi3 sai4"},
                {"这场电影", "zhe4 chang3 dian4 ying3"}, {"广场", "guang3 chang3"}, {"场", "chang3"}});
}

TEST(ContextRules, RulesReadOneKnownSyllablePerCharacterAndLeaveOtherWords) {
  for (const ContextRule& rule : ContextRules()) {
    SCOPED_TRACE(rule.name);
    ExpectOneKnownSyllablePerCharacter(rule.reading, rule.word.size());
  }
  // Words of the dictionary that contain a rule's character keep their own reading.
  ExpectPinyin({{"得到", "de2 dao4"}, {"土地", "tu3 di4"}, {"着急", "zhao2 ji2"}, {"了解", "liao3 jie3"},
                {"银行", "yin2 hang2"}});
}

}  // namespace
}  // namespace lirato::service::mandarin

namespace lirato::service::mandarin {
namespace {

// The syllables the whole chain gives this text where it first stands in the sentence, as
// a word or inside one.
std::string ReadingOf(std::string_view sentence, std::string_view text) {
  // Returns the syllables of the first Chinese word that contains text, so text can be a part of a
  // word or several characters. If none contains it, the result is a marker that no expected
  // reading equals, and the failure shows it.
  const std::u32string target = DecodeUtf8(text);
  for (const Word& read : testing::FrontEnd().Read(sentence)) {
    const std::u32string& word = read.text;
    const std::size_t at = word.find(target);
    if (read.kind != WordKind::Chinese || at == std::u32string::npos) continue;
    std::string out;
    // Syllables are taken by position within the word. The output stops early if the word has
    // fewer syllables than characters.
    for (std::size_t i = at; i < at + target.size() && i < read.syllables.size(); ++i) {
      out += (out.empty() ? "" : " ") + read.syllables[i];
    }
    return out;
  }
  return "(no word " + std::string(text) + ")";
}

// String views of literals, so the whole case table can be constexpr.
struct NeighbourCase {
  std::string_view sentence;
  std::string_view word;
  std::string_view reading;
};

TEST(NeighbourRules, EachRowReadsItsExampleAndLeavesTheOtherReading) {
  constexpr NeighbourCase kCases[] = {
      // Rows and the examples that hold them.
      {"他得了第一名", "得", "de2"},       {"她扇了他一下", "扇", "shan1"},       {"她扇他", "扇", "shan1"},
      {"他背了一个包", "背", "bei1"},      {"司机调了个头", "调", "diao4"},       {"他被调到北京", "调", "diao4"},
      {"我们处了三年", "处", "chu3"},      {"他们处得很好", "处得", "chu3 de5"},  {"把头发扎起来", "扎起来", "za1 qi3 lai2"},
      {"他在公司看仓库", "看", "kan1"},    {"他被选为班长", "为", "wei2"},        {"增长率为百分之五", "为", "wei2"},
      {"这次培训为期两周", "为", "wei2"},  {"时间为三天", "为", "wei2"},          {"日期为明天", "为", "wei2"},
      {"他这个人倒是很老实", "倒", "dao4"}, {"你说得倒轻松", "倒", "dao4"},      {"他只差了一点", "差", "cha4"},
      {"我们还差三个人", "差", "cha4"},    {"他把鞋带系好", "系", "ji4"},         {"他露了一手", "露", "lou4"},
      {"他转了一圈", "转", "zhuan4"},      {"孩子吐了一地", "吐", "tu4"},         {"他奔着目标前进", "奔", "ben4"},
      {"他和了一盆泥", "和", "huo2"},      {"车卡在了泥里", "卡", "qia3"},        {"她用布抹桌子", "抹", "ma1"},
      {"农民撒种子", "撒", "sa3"},         {"这辆车能载五个人", "载", "zai4"},    {"他铺了一层报纸", "铺", "pu1"},
      {"他切了一块蛋糕", "切", "qie1"},    {"他还了我一百块钱", "还", "huan2"},   {"他呛了一口水", "呛", "qiang1"},
      {"他被煤气熏着了", "熏", "xun4"},
      // The same characters where no row applies keep the dictionary's reading.
      {"他得到了表扬", "得到", "de2 dao4"}, {"他背过身去", "背", "bei4"},       {"请把音量调小", "调", "tiao2"},
      {"我们为你骄傲", "为", "wei4"},      {"那家工厂倒闭了", "倒闭", "dao3 bi4"}, {"他看书", "看", "kan4"},
      {"他转身走了", "转身", "zhuan3 shen1"}, {"他还没来", "还", "hai2"},      {"我和你", "和", "he2"}};
  // The sentence is printed with each failure, since several cases share a word.
  for (const NeighbourCase& c : kCases) EXPECT_EQ(ReadingOf(c.sentence, c.word), c.reading) << c.sentence;
}

TEST(NeighbourRules, RowsReadOneKnownSyllablePerCharacter) {
  for (const NeighbourRule& rule : NeighbourRules()) {
    SCOPED_TRACE(testing::Utf8(rule.word));
    ExpectOneKnownSyllablePerCharacter(rule.reading, rule.word.size());
  }
}

// 地 after a word of one character is the noun, also with more text after it; after a
// pronoun or measure word of two (这块) as well.
TEST(ContextRules, DiAfterAOneCharacterWordOrAMeasureIsTheNoun) {
  // In "他家的地", 的 also reads de5, yet 地 stays di4.
  ExpectPinyin({{"这块地很大", "zhe4 kuai4 di4 hen3 da4"}, {"他家的地很大", "ta1 jia1 de5 di4 hen3 da4"},
                {"认真地说", "ren4 zhen1 de5 shuo1"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
