#include "service/mandarin/spoken_pieces.h"

#include <gtest/gtest.h>

#include "tests/service/mandarin/mandarin_fixture.h"

namespace lirato::service::mandarin {
namespace {

// The pieces as "zh:..." and "en:..." joined by " | ".
std::string Shape(std::string_view text) {
  std::string out;
  for (const SpokenPiece& piece : SpokenPieces(testing::FrontEnd().Read(text))) {
    if (!out.empty()) out += " | ";
    out += (piece.language == SpokenLanguage::English ? "en:" : "zh:") + piece.text;
  }
  return out;
}

struct Case {
  std::string_view text;
  std::string_view pieces;
};

void ExpectPieces(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Shape(c.text), c.pieces);
  }
}

TEST(SpokenPieces, MandarinIsSyllablesWithCommasAndFullStops) {
  ExpectPieces({{"你好，世界。", "zh:ni3 hao3, shi4 jie4."}, {"，，你", "zh:ni3"}, {"你！？", "zh:ni3."},
                {"好😀好", "zh:hao3, hao3"}, {"", ""}, {"。，", ""}, {"[[h@'loU]]你好", "en:h | zh:ai4 te4, | en:loU, | zh:ni3 hao3"}});
}

TEST(SpokenPieces, LatinWordsAreEnglishPiecesBetweenMandarinOnes) {
  // she, man and china spell pinyin; as English pieces the pinyin voice never sees them.
  ExpectPieces({{"我用iPhone拍照", "zh:wo3 yong4 | en:iPhone | zh:pai1 zhao4"},
                {"她说she很好，man也是，china", "zh:ta1 shuo1 | en:she | zh:hen3 hao3, | en:man | zh:ye3 shi4, | en:china"},
                {"Hello，你好", "en:Hello, | zh:ni3 hao3"},
                {"你好。Hello World. Python很好", "zh:ni3 hao3. | en:Hello World. Python | zh:hen3 hao3"},
                {"用Windows和app", "zh:yong4 | en:Windows | zh:he2 | en:app"},
                {"I don't know", "en:I don't know"}});
}

TEST(SpokenPieces, AcronymsAreLettersAndAWordRunningIntoDigitsIsSplit) {
  ExpectPieces({{"我用CPU", "zh:wo3 yong4 | en:c.p.u"}, {"NASA和MU", "en:n.a.s.a | zh:he2 | en:m.u"},
                {"5G手机", "zh:wu3 | en:g | zh:shou3 ji1"}, {"A4纸", "en:a | zh:si4 zhi3"},
                {"MP3", "en:m.p | zh:san1"}, {"iPhone15", "en:iPhone | zh:shi2 wu3"},
                {"C座和MU航班", "en:c | zh:zuo4 he2 | en:m.u | zh:hang2 ban1"},
                // the letters of a code are letter names, its digits Chinese digit by digit
                {"D2456次", "en:d | zh:er4 si4 wu3 liu4 ci4"}, {"MU5101", "en:m.u | zh:wu3 yi1 ling2 yi1"},
                // six capitals or more, and mixed case, are read as words
                {"NVIDIA", "en:NVIDIA"}, {"IPhone", "en:IPhone"},
                // a lone A or I before another Latin word is the English word
                {"A cat", "en:A cat"}, {"Plan A", "en:Plan a"}, {"A股", "en:a | zh:gu3"}});
}

TEST(IsAcronym, CapitalsUpToFiveAndLoneLettersBeforeNoOtherLatinWord) {
  const auto acronym = [](std::vector<Word> words, std::size_t at) { return IsAcronym(words, at); };
  const Word latin{WordKind::Latin, U"x", {}};
  EXPECT_TRUE(acronym({{WordKind::Latin, U"ABCDE", {}}}, 0));
  EXPECT_FALSE(acronym({{WordKind::Latin, U"ABCDEF", {}}}, 0));
  EXPECT_FALSE(acronym({{WordKind::Latin, U"ABCd", {}}}, 0));
  EXPECT_TRUE(acronym({{WordKind::Latin, U"I", {}}}, 0));
  EXPECT_FALSE(acronym({{WordKind::Latin, U"I", {}}, latin}, 0));
  EXPECT_TRUE(acronym({{WordKind::Latin, U"B", {}}, latin}, 0));
  EXPECT_TRUE(acronym({{WordKind::Latin, U"A", {}}, {WordKind::Pause, {}, {}}, latin}, 0));
  EXPECT_FALSE(acronym({{WordKind::Chinese, U"好", {"hao3"}}}, 0));
}

}  // namespace
}  // namespace lirato::service::mandarin
