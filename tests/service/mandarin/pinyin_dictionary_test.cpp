#include "service/mandarin/pinyin_dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "tests/support/temp_directory.h"

namespace lirato::service::mandarin {
namespace {

std::vector<DictionaryWord> SmallWords() {
  return {{"银行", {"yin2", "hang2"}, 1e-5},
          {"行", {"xing2"}, 1e-4},
          {"银", {"yin2"}, 1e-6},
          {"银行卡", {"yin2", "hang2", "ka3"}, 1e-7},
          {"行", {"hang2"}, 1.0},  // a second entry for a text: the first is kept
          {"bad", {}, 1.0},        // no syllables: left out
          {"零", {"ling2"}, 0.0}}; // no frequency: left out
}

PinyinDictionary Load(std::string bytes) {
  std::string error;
  auto dictionary = PinyinDictionary::FromBytes(std::move(bytes), &error);
  EXPECT_TRUE(dictionary) << error;
  return std::move(*dictionary);
}

std::string Reading(const PinyinDictionary& dictionary, const DictionaryEntry& entry) {
  std::string out;
  for (const std::uint16_t s : entry.syllables) out += std::string(out.empty() ? "" : " ") += dictionary.Syllable(s);
  return out;
}

TEST(PinyinDictionary, FindsExactWordsWithReadingAndFrequency) {
  const PinyinDictionary dictionary = Load(SerializeDictionary(SmallWords()));
  EXPECT_EQ(dictionary.WordCount(), 4u);
  const auto bank = dictionary.Find("银行");
  ASSERT_TRUE(bank);
  EXPECT_EQ(Reading(dictionary, *bank), "yin2 hang2");
  EXPECT_NEAR(bank->logFrequency, std::log(1e-5), 1e-4);
  EXPECT_EQ(Reading(dictionary, *dictionary.Find("行")), "xing2");
  for (const std::string_view missing : {"", "银行卡号", "零", "bad", "卡"}) {
    EXPECT_FALSE(dictionary.Find(missing)) << missing;
  }
  EXPECT_NEAR(dictionary.LowestLogFrequency(), std::log(1e-7), 1e-4);
}

TEST(PinyinDictionary, VisitsTheWordsATextStartsWithShortestFirst) {
  const PinyinDictionary dictionary = Load(SerializeDictionary(SmallWords()));
  const std::u32string text = U"银行卡片";
  std::vector<std::string> seen;
  dictionary.ForEachWordAt(text, 16, [&](std::size_t characters, const DictionaryEntry& entry) {
    seen.push_back(EncodeUtf8(text.substr(0, characters)) + "=" + Reading(dictionary, entry));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"银=yin2", "银行=yin2 hang2", "银行卡=yin2 hang2 ka3"}));
  seen.clear();
  dictionary.ForEachWordAt(text, 2, [&](std::size_t characters, const DictionaryEntry&) {
    seen.push_back(std::to_string(characters));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
  // The walk ends at the first prefix that no word starts with.
  seen.clear();
  dictionary.ForEachWordAt(U"银卡行", 16, [&](std::size_t characters, const DictionaryEntry&) {
    seen.push_back(std::to_string(characters));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
  // An empty text, text the table lacks and U+FFFD visit nothing.
  for (const std::u32string_view missing : {std::u32string_view(U""), std::u32string_view(U"卡"),
                                            std::u32string_view(U"\uFFFD银")}) {
    dictionary.ForEachWordAt(missing, 16, [&](std::size_t, const DictionaryEntry&) {
      ADD_FAILURE() << EncodeUtf8(missing);
    });
  }
}

TEST(PinyinDictionary, KnowsItsSyllablesWhateverTheTone) {
  const PinyinDictionary dictionary = Load(SerializeDictionary(SmallWords()));
  for (const std::string_view known : {"yin2", "yin5", "hang1", "ka3"}) EXPECT_TRUE(dictionary.IsKnownSyllable(known));
  for (const std::string_view unknown : {"yin", "yin6", "xyz1", "", "ling2"}) {
    EXPECT_FALSE(dictionary.IsKnownSyllable(unknown)) << unknown;
  }
}

TEST(PinyinDictionary, RefusesTablesThatAreDamagedOrCut) {
  const std::string good = SerializeDictionary(SmallWords());
  std::string wrongMagic = good;
  wrongMagic[0] = 'X';
  std::string entryOutside = good;
  // The first entry's text offset (after the 32-byte header and the syllable names).
  const std::size_t names = static_cast<unsigned char>(good[12]);
  entryOutside[32 + names * 8] = '\x7F';
  std::string badSyllable = good;
  badSyllable[good.size() - 2] = '\x7F';
  for (const std::string& bad : {std::string(), good.substr(0, 31), good.substr(0, good.size() - 1), good + "x",
                                 wrongMagic, entryOutside, badSyllable}) {
    std::string error;
    EXPECT_FALSE(PinyinDictionary::FromBytes(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PinyinDictionary, OpensAMappedFileAndSaysWhyItCannot) {
  const lirato::testing::TempDirectory dir;
  const std::string path = (dir.path() / "words.dict").string();
  std::ofstream(path, std::ios::binary) << SerializeDictionary(SmallWords());
  std::string error;
  auto opened = PinyinDictionary::Open(path, &error);
  ASSERT_TRUE(opened) << error;
  // Moving keeps the mapping and every view into it.
  PinyinDictionary moved = std::move(*opened);
  EXPECT_EQ(Reading(moved, *moved.Find("银行卡")), "yin2 hang2 ka3");

  EXPECT_FALSE(PinyinDictionary::Open((dir.path() / "missing").string(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  std::ofstream(dir.path() / "empty");
  EXPECT_FALSE(PinyinDictionary::Open((dir.path() / "empty").string(), &error));
}

}  // namespace
}  // namespace lirato::service::mandarin
