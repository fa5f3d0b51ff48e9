/*
 * Checks TextSplit, which cuts only at separator occurrences that begin at a character start,
 * stepping from the first byte. An empty text gives no pieces, an empty separator gives the whole
 * text as one piece, and one final separator adds no trailing empty piece. Two tests share one
 * case table, and a third compares against reference stepping on seeded texts, including the rule
 * that the pieces join back into the text.
 */
#include "text/split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/text/gbk_reference.h"

namespace lirato {
namespace {

constexpr const char* kFullStop = "\xA1\xA3";  // 。

// Converts the array into plain strings so gtest can compare whole results and print them.
std::vector<std::string> Strings(const TextArray& array) {
  std::vector<std::string> strings;
  for (const Text& element : array) strings.push_back(element.str());
  return strings;
}

// A separator goes only between pieces: {"a", "", "b"} with "," gives "a,,b".
std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) joined += (i ? separator : "") + pieces[i];
  return joined;
}

struct SplitCase {
  std::string text;
  std::string separator;
  std::vector<std::string> expected;
};

// The static table is built once and shared by both table-driven tests.
const std::vector<SplitCase>& SplitCases() {
  static const std::vector<SplitCase> cases = {
      {"", ",", {}},
      {"", "", {}},
      {"a,b", "", {"a,b"}},
      {"abc", ",", {"abc"}},
      {"a,b", ",", {"a", "b"}},
      {"a,", ",", {"a"}},
      {",a", ",", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {",", ",", {""}},
      {",,", ",", {"", ""}},
      {"a,b,", ",", {"a", "b"}},
      {"ab--cd----", "--", {"ab", "cd", ""}},
      {"a---b", "--", {"a", "-b"}},
      {"aXb", "x", {"aXb"}},
      {std::string("\xD3\xEF") + kFullStop + "\xD2\xF4" + kFullStop, kFullStop, {"\xD3\xEF", "\xD2\xF4"}},
      {std::string(kFullStop) + "x" + kFullStop + kFullStop + "y", kFullStop, {"", "x", "", "y"}},
      // Separator bytes inside two-byte characters do not split.
      {"\xB0\xA1\xA3x", kFullStop, {"\xB0\xA1\xA3x"}},
      {"a\x81,b", ",", {"a\x81,b"}},
      {"a\x81\x41,b", ",", {"a\x81\x41", "b"}},
  };
  return cases;
}

// "ab--cd----" gives {"ab", "cd", ""}: the last "--" is final and dropped, so the empty piece
// comes from the one before it. "a---b" matches left to right, leaving "-b". In "a\x81,b" the
// comma is the trail of \x81 and does not split.
TEST(TextSplit, CutsAtCharacterAlignedSeparators) {
  for (const SplitCase& c : SplitCases()) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text)
                                    << " separator=" << testing::PrintToString(c.separator));
    EXPECT_EQ(Strings(TextSplit(c.text, c.separator)), c.expected);
  }
}

// Only a dropped final separator may differ: {"a", "b"} from "a,b," joins to "a,b", and the text
// equals that plus ",".
TEST(TextSplit, JoiningThePiecesGivesTheTextLessAFinalSeparator) {
  for (const SplitCase& c : SplitCases()) {
    if (c.separator.empty() || c.text.empty()) continue;
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text)
                                    << " separator=" << testing::PrintToString(c.separator));
    const std::string joined = Join(Strings(TextSplit(c.text, c.separator)), c.separator);
    EXPECT_TRUE(joined == c.text || joined + c.separator == c.text) << testing::PrintToString(joined);
  }
}

// The separator is a run of at most three bytes taken from the text, so most rounds have a
// candidate that may or may not sit on a character start.
TEST(TextSplit, AgreesWithPlainSteppingOnAwkwardTexts) {
  reference::AwkwardTexts texts(936);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.Next(round % 10 == 0 ? 300 : 24);
    const std::string separator = texts.SoughtIn(text, 3);
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(text)
                                    << " separator=" << testing::PrintToString(separator));
    const std::vector<std::string> pieces = Strings(TextSplit(text, separator));
    ASSERT_EQ(pieces, reference::Split(text, separator));
    const std::string joined = Join(pieces, separator);
    ASSERT_TRUE(joined == text || joined + separator == text);
  }
}

}  // namespace
}  // namespace lirato
