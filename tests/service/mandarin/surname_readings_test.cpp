#include "service/mandarin/surname_readings.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

using testing::ExpectPinyin;

// A small table: 单 and 万俟 with surname readings, 那 as a pronoun, 一 as a numeral.
const PinyinDictionary& SmallDictionary() {
  static const PinyinDictionary dictionary = [] {
    const std::string surname(kSurnamePrefix);
    std::string error;
    auto made = PinyinDictionary::FromBytes(
        SerializeDictionary({{surname + "单", {"shan4"}, 1e-12}, {surname + "那", {"na1"}, 1e-12},
                             {surname + "万俟", {"mo4", "qi2"}, 1e-12}, {"单", {"dan1"}, 1e-5}}),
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

TEST(ReadSurnames, FromTheBuiltTablesInSentences) {
  ExpectPinyin({{"单老师好", "shan4 lao3 shi1 hao3"}, {"他姓曾", "ta1 xing4 zeng1"}, {"覃老师", "qin2 lao3 shi1"},
                {"召女士", "shao4 nv3 shi4"}, {"那家饭馆", "na4 jia1 fan4 guan3"}, {"我们单位", "wo3 men5 dan1 wei4"}});
}

}  // namespace
}  // namespace lirato::service::mandarin
