// How long texts are cut for espeak-ng.
#include "service/audio/speech_pieces.h"

#include <gtest/gtest.h>

#include <string>

namespace lirato::service {
namespace {

// Joining the pieces back together lets each case check that cutting neither drops nor repeats any
// byte.
std::string Join(const std::vector<std::string_view>& pieces) {
  std::string joined;
  for (const auto piece : pieces) joined += piece;
  return joined;
}

// Limits are in bytes, and each CJK character here takes three UTF-8 bytes. With a limit of 9, 你好。
// fills the limit exactly, so the cut falls right after it. A cut never splits a character, even
// one wider than the limit.
TEST(SpeechPieces, CutAfterSentenceEndsThenClauseMarksThenCharacters) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t maxBytes;
    std::vector<std::string_view> expected;
  };
  const Case cases[] = {
      {"empty", "", 10, {}},
      {"fits whole", "你好。再见。", 100, {"你好。再见。"}},
      {"at the sentence end", "你好。再见。", 9, {"你好。", "再见。"}},
      {"last sentence end that fits", "你。好。再见", 12, {"你。好。", "再见"}},
      {"clause mark when no sentence end fits", "你好，再见你好", 15, {"你好，", "再见你好"}},
      {"sentence end preferred to a later clause mark", "你。好，再见吗", 15, {"你。", "好，再见吗"}},
      {"ASCII marks", "ab,cd;ef", 4, {"ab,", "cd;", "ef"}},
      {"pinyin sentences", "ni3 hao3. zai4 jian4.", 12, {"ni3 hao3.", " zai4 jian4."}},
      {"no mark: at a character boundary", "你好再见", 7, {"你好", "再见"}},
      {"line feed ends a sentence", "ab\ncdef", 5, {"ab\n", "cdef"}},
      {"a character wider than the limit stands alone", "你好", 2, {"你", "好"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto pieces = SpeechPieces(c.text, c.maxBytes);
    EXPECT_EQ(pieces, c.expected);
    EXPECT_EQ(Join(pieces), c.text);
  }
}

// Each 今天天气很好， is 21 bytes, so a 1024-byte piece holds at most 48 repeats (1008 bytes). Every
// piece must end on the fullwidth comma, whose three bytes substr(size - 3) compares.
TEST(SpeechPieces, ALongTextWithCommasOnlyGivesPiecesWithinTheLimitThatJoinBack) {
  std::string text;
  while (text.size() < 12000) text += "今天天气很好，";
  const auto pieces = SpeechPieces(text, 1024);
  EXPECT_EQ(Join(pieces), text);
  for (const auto piece : pieces) {
    EXPECT_LE(piece.size(), 1024u);
    EXPECT_EQ(piece.substr(piece.size() - 3), "，");
  }
}

}  // namespace
}  // namespace lirato::service
