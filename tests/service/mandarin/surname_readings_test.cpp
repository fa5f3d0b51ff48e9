#include "service/mandarin/surname_readings.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;

// A small table: 单, 万俟, 长孙, 仇, 解 and 查 with surname readings, 那 as a pronoun, 一 as
// a numeral, 缙 a rare character and 车 a common one.
const PinyinDictionary& SmallDictionary() {
  static const PinyinDictionary dictionary = [] {
    const std::string surname(kSurnamePrefix);
    std::string error;
    auto made = PinyinDictionary::FromBytes(
        SerializeDictionary({{surname + "单", {"shan4"}, 1e-12}, {surname + "那", {"na1"}, 1e-12},
                             {surname + "万俟", {"mo4", "qi2"}, 1e-12}, {surname + "长孙", {"zhang3", "sun1"}, 1e-12},
                             {surname + "仇", {"qiu2"}, 1e-12}, {surname + "解", {"xie4"}, 1e-12},
                             {surname + "查", {"zha1"}, 1e-12}, {"单", {"dan1"}, 1e-5}, {"缙", {"jin4"}, 2e-10},
                             {"车", {"che1"}, 1e-8}}),
        &error);
    EXPECT_TRUE(made) << error;
    return std::move(*made);
  }();
  return dictionary;
}

Word Chinese(std::string text, std::vector<std::string> syllables, PartOfSpeech tag = PartOfSpeech::Unknown) {
  return {WordKind::Chinese, testing::Points(text), std::move(syllables), tag};
}

std::string FirstReading(std::vector<Word> words) {
  const std::vector<Word> read = ReadSurnames(std::move(words), SmallDictionary());
  std::string out;
  for (const std::string& syllable : read.front().syllables) out += (out.empty() ? "" : " ") + syllable;
  return out;
}

TEST(ReadSurnames, BeforeATitleAndAfterXing) {
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"}), Chinese("老师", {"lao3", "shi1"})}), "shan4");
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"}), Chinese("总", {"zong3"})}), "shan4");
  const auto afterXing = ReadSurnames({Chinese("姓", {"xing4"}), Chinese("单", {"dan1"})}, SmallDictionary());
  EXPECT_EQ(afterXing[1].syllables, (std::vector<std::string>{"shan4"}));
  // A compound surname after 复姓; of a longer word only the surname changes.
  const auto compound =
      ReadSurnames({Chinese("复姓", {"fu4", "xing4"}), Chinese("万俟", {"wan4", "si4"})}, SmallDictionary());
  EXPECT_EQ(compound[1].syllables, (std::vector<std::string>{"mo4", "qi2"}));
  const auto longer = ReadSurnames({Chinese("姓", {"xing4"}), Chinese("单家", {"dan1", "jia1"})}, SmallDictionary());
  EXPECT_EQ(longer[1].syllables, (std::vector<std::string>{"shan4", "jia1"}));
}

TEST(ReadSurnames, LeavesWordsThatAreNoSurnameThere) {
  // No title after it; a title, but a word longer than the surname; a pronoun before 家.
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"}), Chinese("位", {"wei4"})}), "dan1");
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"})}), "dan1");
  EXPECT_EQ(FirstReading({Chinese("单位", {"dan1", "wei4"}), Chinese("老师", {"lao3", "shi1"})}), "dan1 wei4");
  EXPECT_EQ(FirstReading({Chinese("那", {"na4"}, PartOfSpeech::Pronoun), Chinese("家", {"jia1"})}), "na4");
  EXPECT_EQ(FirstReading({Chinese("那", {"na4"}, PartOfSpeech::Pronoun), Chinese("先生", {"xian1", "sheng5"})}), "na1");
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"}, PartOfSpeech::Measure), Chinese("家", {"jia1"})}), "dan1");
  EXPECT_EQ(FirstReading({Chinese("单", {"dan1"}), Word{WordKind::Pause, {}, {}}, Chinese("老师", {"lao3", "shi1"})}),
            "dan1");
}

TEST(ReadSurnames, JoinsACompoundSurnameThatTheSegmenterCutBeforeATitle) {
  const auto joined =
      ReadSurnames({Chinese("长", {"chang2"}), Chinese("孙先生", {"sun1", "xian1", "sheng5"}, PartOfSpeech::PersonName)},
                   SmallDictionary());
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(testing::Utf8(joined[0].text), "长孙");
  EXPECT_EQ(joined[0].syllables, (std::vector<std::string>{"zhang3", "sun1"}));
  EXPECT_EQ(testing::Utf8(joined[1].text), "先生");
  EXPECT_EQ(joined[1].syllables, (std::vector<std::string>{"xian1", "sheng5"}));
  // What follows the two characters is no title: the cut stays.
  const auto kept = ReadSurnames({Chinese("长", {"chang2"}), Chinese("孙女", {"sun1", "nv3"})}, SmallDictionary());
  EXPECT_EQ(testing::Utf8(kept[0].text), "长");
  EXPECT_EQ(kept[0].syllables, (std::vector<std::string>{"chang2"}));
}

struct NameCase {
  std::vector<Word> words;
  std::string_view reading;  // of the first word
};

TEST(ReadSurnames, AtTheStartOfAClauseBeforeAGivenNameNoWordCovers) {
  using enum PartOfSpeech;
  const Word is = Chinese("是", {"shi4"}, Verb);
  const NameCase cases[] = {
      // A surname that is a noun: any character that can be a given name follows.
      {{Chinese("仇", {"chou2"}, Noun), Chinese("英", {"ying1"}, Phrase), is}, "qiu2"},
      // A surname that is also a verb: only a rare character is a given name (解 | 缙)...
      {{Chinese("解", {"jie3"}, Verb), Chinese("缙", {"jin4"}, Noun), is}, "xie4"},
      // ...a common one is its object (查 | 车).
      {{Chinese("查", {"cha2"}, Verb), Chinese("车", {"che1"}, Noun), is}, "cha2"},
      // Not at the start of a clause; a verb or a word of no known part of speech after it.
      {{Chinese("他", {"ta1"}, Pronoun), Chinese("仇", {"chou2"}, Noun), Chinese("英", {"ying1"}, Phrase)}, "ta1"},
      {{Chinese("仇", {"chou2"}, Noun), Chinese("来", {"lai2"}, Verb)}, "chou2"},
      {{Chinese("仇", {"chou2"}, Noun), Chinese("英", {"ying1"})}, "chou2"},
      {{Chinese("仇", {"chou2"}, Noun)}, "chou2"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(testing::Utf8(c.words[0].text) + testing::Utf8(c.words.size() > 1 ? c.words[1].text : U""));
    EXPECT_EQ(FirstReading(c.words), c.reading);
  }
  const auto later = ReadSurnames({Chinese("他", {"ta1"}, Pronoun), Chinese("仇", {"chou2"}, Noun),
                                   Chinese("英", {"ying1"}, Phrase)},
                                  SmallDictionary());
  EXPECT_EQ(later[1].syllables, (std::vector<std::string>{"chou2"}));
}

TEST(ReadSurnames, FromTheBuiltTablesInSentences) {
  ExpectPinyin({{"单老师好", "shan4 lao3 shi1 hao3"}, {"他姓曾", "ta1 xing4 zeng1"}, {"覃老师", "qin2 lao3 shi1"},
                {"召女士", "shao4 nv3 shi4"}, {"那家饭馆", "na4 jia1 fan4 guan3"}, {"我们单位", "wo3 men5 dan1 wei4"},
                {"长孙先生来了", "zhang3 sun1 xian1 sheng5 lai2 le5"},
                {"仇英画了一幅画", "qiu2 ying1 hua4 le5 yi4 fu2 hua4"}, {"查车", "cha2 che1"},
                {"都好吧", "dou1 hao3 ba5"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
