/*
 * Tests turning a tone-marked pinyin syllable into letters plus a tone digit, and the helpers that
 * check and split that form. ToneDigitSyllable lowers case, writes ü as v, and gives tone 5 to an
 * unmarked syllable. It returns nullopt for text with two marks, digits, spaces or non-Latin
 * letters. HasToneDigitForm accepts only lowercase ASCII letters followed by one digit from 1 to
 * 5.
 */
#include "service/mandarin/pinyin_syllable.h"

#include <gtest/gtest.h>

namespace lirato::service::mandarin {
namespace {

TEST(ToneDigitSyllable, MovesTheToneMarkToADigitAndWritesUmlautAsV) {
  struct Case {
    std::string_view marked;
    std::optional<std::string> expected;
  };
  for (const Case& c : {Case{"yín", "yin2"}, {"háng", "hang2"}, {"le", "le5"}, {"nǚ", "nv3"}, {"lüè", "lve4"},
                        {"lü", "lv5"}, {"zhuāng", "zhuang1"}, {"Hǎo", "hao3"}, {"ǹg", "ng4"}, {"ḿ", "m2"},
                        {"ê", "e5"}, {"ér", "er2"},
                        // no syllable: empty, two marks, digits, spaces, other scripts
                        {"", std::nullopt}, {"háo", "hao2"}, {"hǎó", std::nullopt}, {"ni3", std::nullopt},
                        {"ni hao", std::nullopt}, {"你", std::nullopt}}) {
    SCOPED_TRACE(c.marked);
    EXPECT_EQ(ToneDigitSyllable(c.marked), c.expected);
  }
}

TEST(HasToneDigitForm, LettersThenOneToneDigit) {
  for (const std::string_view good : {"a1", "zhuang5", "nv3"}) EXPECT_TRUE(HasToneDigitForm(good)) << good;
  for (const std::string_view bad : {"", "1", "a", "a0", "a6", "A1", "a11", "a 1", "ü3"}) {
    EXPECT_FALSE(HasToneDigitForm(bad)) << bad;
  }
  EXPECT_EQ(SyllableBase("hang2"), "hang");
  EXPECT_EQ(SyllableBase("hang"), "hang");
  // With no digit, SyllableBase returns the text unchanged and SyllableTone returns 0.
  EXPECT_EQ(SyllableTone("hang2"), 2);
  EXPECT_EQ(SyllableTone("hang"), 0);
}

}  // namespace
}  // namespace lirato::service::mandarin
