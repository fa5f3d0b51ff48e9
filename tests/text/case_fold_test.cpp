/*
 * Checks case folding and half-width folding on GBK-style text. A byte below 0x80 is one character
 * and folds like the C locale. A byte of 0x80 or above starts a two-byte character whose trail
 * byte is never folded, even when it looks like an ASCII letter. Half-width folding maps a small
 * table of full-width characters to ASCII, checked against every byte pair and against
 * ReferenceHalfWidth on generated texts, so folding must follow character boundaries rather than
 * byte pairs.
 */
#include "text/case_fold.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "tests/text/gbk_reference.h"

namespace lirato {
namespace {

std::string Byte(int value) { return std::string(1, static_cast<char>(value)); }

TEST(CaseFold, SingleByteCharactersFoldLikeTheCLocale) {
  for (int b = 1; b < 0x80; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(TextToUpper(Byte(b)).str(), Byte(std::toupper(b)));
    EXPECT_EQ(TextToLower(Byte(b)).str(), Byte(std::tolower(b)));
  }
}

// All 128 lead bytes are tried with all 255 trail bytes. The loop returns at the first mismatch so
// that one bug reports one failure and not thousands.
TEST(CaseFold, TwoByteCharactersStayWhateverTheirTrailByte) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 1; trail <= 0xFF; ++trail) {
      const std::string character = Byte(lead) + Byte(trail);
      if (TextToUpper(character).str() != character || TextToLower(character).str() != character) {
        ADD_FAILURE() << std::hex << lead << " " << trail;
        return;
      }
    }
  }
}

TEST(CaseFold, FoldsOnlyAtCharacterStarts) {
  struct Case {
    std::string text;
    std::string upper;
    std::string lower;
  };
  // In "a\x81\x61a", 0x81 makes 0x61 its trail, so that byte stays lowercase while the final 'a'
  // is folded. In "a\xB0", the lone lead byte at the end is kept unchanged.
  const Case cases[] = {
      {"", "", ""},
      {"abcXYZ09-z", "ABCXYZ09-Z", "abcxyz09-z"},
      {"a\x81\x61" "a", "A\x81\x61" "A", "a\x81\x61" "a"},
      {"A\x81\x41" "A", "A\x81\x41" "A", "a\x81\x41" "a"},
      {"\xB0\xB0\x61", "\xB0\xB0" "A", "\xB0\xB0" "a"},
      {"\xB0\x61\x61", "\xB0\x61" "A", "\xB0\x61" "a"},
      {"a\xB0", "A\xB0", "a\xB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(TextToUpper(c.text).str(), c.upper);
    EXPECT_EQ(TextToLower(c.text).str(), c.lower);
  }
}

// The half-width form of a two-byte character, written out independently of the library.
std::optional<char> ExpectedHalfWidth(int lead, int trail) {
  // The 0xA3 row maps its trail minus 0x80; for example, A3 C1 gives 0xC1 - 0x80 = 0x41, 'A'. The
  // 0xA1 row contributes only four characters, and every other character gives nullopt.
  if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) return static_cast<char>(trail - 0x80);
  if (lead == 0xA1 && trail == 0xA1) return ' ';
  if (lead == 0xA1 && trail == 0xAB) return '~';
  if (lead == 0xA1 && (trail == 0xEE || trail == 0xEF)) return '*';
  return std::nullopt;
}

TEST(TextToHalfWidth, FoldsExactlyTheTabledCharacters) {
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    for (int trail = 1; trail <= 0xFF; ++trail) {
      const std::string character = Byte(lead) + Byte(trail);
      const std::optional<char> half = ExpectedHalfWidth(lead, trail);
      const std::string expected = half ? std::string(1, *half) : character;
      // The angle brackets around each character check that folding neither swallows nor alters
      // its neighbours.
      if (TextToHalfWidth("<" + character + ">").str() != "<" + expected + ">") {
        ADD_FAILURE() << std::hex << lead << " " << trail;
        return;
      }
    }
  }
}

TEST(TextToHalfWidth, FoldsCharactersNotBytePairs) {
  // In "\xB0\xA3\xC1\xC1" the characters are B0 A3 and C1 C1, so the byte pair A3 C1 straddles
  // them and must not fold. In "\xA3\xA3\xC1", A3 A3 folds to '#' (0xA3 - 0x80 = 0x23) and the C1
  // left over stays.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"\xA3\xB8\xA3\xB0\xA3\xB8\xA3\xB0", "8080"},                      // ８０８０
      {"\xA3\xC1\xA3\xE1\xA3\xA4\xA3\xFE", "Aa$~"},                      // Ａａ￥￣
      {"\xD3\xEF\xA1\xA3\xA1\xA2", "\xD3\xEF\xA1\xA3\xA1\xA2"},          // 语。、 stay
      {"\xA1\xA1\xA1\xAB\xA1\xEE\xA1\xEF", " ~**"},                      // 　～☆★
      {"x\xA3\xC1", "xA"},
      {"\xB0\xA3\xC1\xC1", "\xB0\xA3\xC1\xC1"},                          // A3 C1 straddles
      {"\xB0\xA1\xA1\xB0\xB0", "\xB0\xA1\xA1\xB0\xB0"},                  // so does A1 A1
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1 "},
      {"\xA3\xA3\xC1", "#\xC1"},
      {"a\xA3", "a\xA3"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    EXPECT_EQ(TextToHalfWidth(text).str(), expected);
  }
}

// 500 repetitions test that boundaries stay aligned deep into a run. The 'x' prefix then shifts
// every character start by one byte.
TEST(TextToHalfWidth, KeepsCharacterStartsThroughLongTwoByteRuns) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 500; ++i) {
    text += "\xD3\xA3\xA3\xC1";  // "\xD3\xA3" then a full-width A
    expected += "\xD3\xA3" "A";
  }
  EXPECT_EQ(TextToHalfWidth(text).str(), expected);
  EXPECT_EQ(TextToHalfWidth("x" + text).str(), "x" + expected);
}

// This walks the text with reference::Step and looks up each character in ExpectedHalfWidth.
// Single-byte characters give nullopt there and are copied. When Step gives no next position, the
// rest of the text is copied as is and the loop ends.
std::string ReferenceHalfWidth(std::string_view text) {
  std::string folded;
  for (std::optional<std::size_t> at = 0; at && *at < text.size();) {
    const std::optional<std::size_t> next = reference::Step(text, *at);
    const std::optional<char> half =
        next ? ExpectedHalfWidth(reference::At(text, *at), reference::At(text, *at + 1)) : std::nullopt;
    if (half) {
      folded += *half;
    } else {
      folded.append(text.substr(*at, next.value_or(text.size()) - *at));
    }
    at = next;
  }
  return folded;
}

// 20000 generated texts are checked, and every tenth round asks for 300 instead of 24. ASSERT
// stops the test at the first text that disagrees.
TEST(TextToHalfWidth, AgreesWithPlainSteppingOnAwkwardTexts) {
  reference::AwkwardTexts texts(8080);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.Next(round % 10 == 0 ? 300 : 24);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(TextToHalfWidth(text).str(), ReferenceHalfWidth(text));
  }
}

}  // namespace
}  // namespace lirato
