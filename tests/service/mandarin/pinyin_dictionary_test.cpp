/*
 * Tests the binary pinyin table: SerializeDictionary writes a small word list, and FromBytes or
 * Open reads it back into a PinyinDictionary whose lookups are checked. The cases fix which
 * entries the writer keeps and how surnames stay apart from words. They also fix the order in
 * which ForEachWordAt reports the words a text starts with, and which syllable spellings count as
 * known. A table that is cut, grown, has a byte changed or holds a bad field must be refused with
 * a message.
 */
#include "service/mandarin/pinyin_dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/support/temp_directory.h"

namespace lirato::service::mandarin {
namespace {

// After the duplicate 行, the entry with no syllables and the zero-frequency 零 are dropped, six
// entries are left, the count that WordCount is expected to give.
std::vector<DictionaryWord> SmallWords() {
  return {{"银行", {"yin2", "hang2"}, 1e-5, PartOfSpeech::Noun},
          {std::string(kSurnamePrefix) + "单", {"shan4"}, 1e-12, PartOfSpeech::PersonName},
          {"单", {"dan1"}, 1e-5, PartOfSpeech::Adjective},
          {"行", {"xing2"}, 1e-4},
          {"银", {"yin2"}, 1e-6},
          {"银行卡", {"yin2", "hang2", "ka3"}, 1e-7},
          {"行", {"hang2"}, 1.0},  // a second entry for a text: the first is kept
          {"bad", {}, 1.0},        // no syllables: left out
          {"零", {"ling2"}, 0.0}}; // no frequency: left out
}

// Records a test failure carrying the loader's message when it refuses the bytes, then moves the
// table out of the result.
PinyinDictionary Load(std::string bytes) {
  std::string error;
  auto dictionary = PinyinDictionary::FromBytes(std::move(bytes), &error);
  EXPECT_TRUE(dictionary) << error;
  return std::move(*dictionary);
}

std::string Reading(const PinyinDictionary& dictionary, const DictionaryEntry& entry) {
  std::string out;
  // Turns each syllable id back into its name through the table and joins them with single spaces,
  // so an entry with no syllables gives an empty string.
  for (const std::uint16_t s : entry.syllables) out += std::string(out.empty() ? "" : " ") += dictionary.Syllable(s);
  return out;
}

TEST(PinyinDictionary, FindsExactWordsWithReadingAndFrequency) {
  const PinyinDictionary dictionary = Load(SerializeDictionary(SmallWords()));
  EXPECT_EQ(dictionary.WordCount(), 6u);
  const auto bank = dictionary.Find("银行");
  ASSERT_TRUE(bank);
  EXPECT_EQ(Reading(dictionary, *bank), "yin2 hang2");
  EXPECT_NEAR(bank->logFrequency, std::log(1e-5), 1e-4);
  EXPECT_EQ(Reading(dictionary, *dictionary.Find("行")), "xing2");
  for (const std::string_view missing : {"", "银行卡号", "零", "bad", "卡"}) {
    EXPECT_FALSE(dictionary.Find(missing)) << missing;
  }
  // The lowest is 银行卡's 1e-7, not the surname's 1e-12, so the surname entry does not lower this
  // value.
  EXPECT_NEAR(dictionary.LowestLogFrequency(), std::log(1e-7), 1e-4);
}

TEST(PinyinDictionary, KeepsPartsOfSpeechAndSurnamesApartFromWords) {
  const PinyinDictionary dictionary = Load(SerializeDictionary(SmallWords()));
  EXPECT_EQ(dictionary.Find("银行")->tag, PartOfSpeech::Noun);
  EXPECT_EQ(dictionary.Find("行")->tag, PartOfSpeech::Unknown);
  EXPECT_EQ(Reading(dictionary, *dictionary.Find("单")), "dan1");
  ASSERT_TRUE(dictionary.FindSurname("单"));
  EXPECT_EQ(Reading(dictionary, *dictionary.FindSurname("单")), "shan4");
  for (const std::string_view none : {"", "银", "单位"}) EXPECT_FALSE(dictionary.FindSurname(none)) << none;
  // A text never reaches a surname's entry.
  dictionary.ForEachWordAt(U"单", 16, [&](std::size_t, const DictionaryEntry& entry) {
    EXPECT_EQ(Reading(dictionary, entry), "dan1");
  });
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
  // The second argument limits the prefix length in characters, so with 2 the three-character 银行卡
  // is never visited.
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
  // A syllable is known when its base is in the table, whatever the tone from 1 to 5. A base with
  // no digit, tone 6, an unknown base, or ling from the dropped 零 entry is not.
  for (const std::string_view known : {"yin2", "yin5", "hang1", "ka3"}) EXPECT_TRUE(dictionary.IsKnownSyllable(known));
  for (const std::string_view unknown : {"yin", "yin6", "xyz1", "", "ling2"}) {
    EXPECT_FALSE(dictionary.IsKnownSyllable(unknown)) << unknown;
  }
}

// The table with its checksum made anew, as a build that wrote damaged data would.
std::string Sealed(std::string table) {
  // The checksum covers the table and is stored as eight bytes at offset 32, so sealing again lets
  // a damaged field reach the shape checks instead of failing on the sum.
  const std::uint64_t checksum = DictionaryChecksum(table);
  std::memcpy(table.data() + 32, &checksum, sizeof checksum);
  return table;
}

TEST(PinyinDictionary, RefusesTablesThatAreDamagedOrCut) {
  const std::string good = SerializeDictionary(SmallWords());
  std::string wrongMagic = good;
  wrongMagic[0] = 'X';
  // The first entry (after the 40-byte header and the syllable names): its text offset,
  // then its part of speech.
  const std::size_t firstEntry = 40 + static_cast<unsigned char>(good[12]) * 8;
  std::string entryOutside = good;
  entryOutside[firstEntry] = '\x7F';
  std::string badTag = good;
  badTag[firstEntry + 14] = '\x7F';
  std::string badSyllable = good;
  badSyllable[good.size() - 2] = '\x7F';
  // Empty input, a header cut at 39 bytes, one byte missing or extra, a wrong magic and each
  // sealed bad field must all fail, and each failure must leave a message.
  for (const std::string& bad : {std::string(), good.substr(0, 39), good.substr(0, good.size() - 1), good + "x",
                                 wrongMagic, Sealed(entryOutside), Sealed(badTag), Sealed(badSyllable)}) {
    std::string error;
    EXPECT_FALSE(PinyinDictionary::FromBytes(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(PinyinDictionary, RefusesATableWithAnyByteChangedNamingTheFile) {
  const std::string good = SerializeDictionary(SmallWords());
  std::string error;
  ASSERT_TRUE(PinyinDictionary::FromBytes(good, &error)) << error;
  // Every byte, header and checksum included: the shape stays whole, only the sum tells.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string flipped = good;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    // XOR with 0x10 flips one bit of the byte at each position in turn.
    EXPECT_FALSE(PinyinDictionary::FromBytes(flipped, &error)) << "byte " << at;
  }
  const lirato::testing::TempDirectory dir;
  const std::string path = (dir.path() / "flipped.dict").string();
  std::string flipped = good;
  // One bit flipped in the middle of a file on disk: Open's message must name both the path and
  // the checksum.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x01);
  std::ofstream(path, std::ios::binary) << flipped;
  EXPECT_FALSE(PinyinDictionary::Open(path, &error));
  EXPECT_NE(error.find(path), std::string::npos) << error;
  EXPECT_NE(error.find("checksum"), std::string::npos) << error;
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

  // A missing path and an empty file both fail, and the missing file's message must include its
  // name.
  EXPECT_FALSE(PinyinDictionary::Open((dir.path() / "missing").string(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  std::ofstream(dir.path() / "empty");
  EXPECT_FALSE(PinyinDictionary::Open((dir.path() / "empty").string(), &error));
}

}  // namespace
}  // namespace lirato::service::mandarin
