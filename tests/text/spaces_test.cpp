/*
 * Checks TextTrim and TextRemoveSpaces, which drop ASCII spaces and the two-byte ideographic
 * space. Both decide which bytes are spaces by stepping two-byte characters from the first byte. A
 * space byte that is the trail of a two-byte character stays. Hand tables set such traps, then a
 * seeded run compares both functions with plain reference stepping, and BlankText is checked at
 * the end.
 */
#include "text/spaces.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/text/gbk_reference.h"

namespace lirato {
namespace {

constexpr const char* kIdeographicSpace = "\xA1\xA1";

struct SpacesCase {
  std::string text;
  std::string expected;
};

TEST(TextTrim, RemovesOnlyAsciiAndIdeographicSpacesAtBothEnds) {
  const std::string wide = kIdeographicSpace;
  // Parity decides the traps. In "\xB0\xA1\xA1\xA1" the first pair is one character and the second
  // is an ideographic space, so it goes. Nine \xB0 bytes make four pairs and then \xB0 with the
  // space as a trail, so the space stays. With eight of them the space stands alone and is
  // trimmed.
  const SpacesCase cases[] = {
      {"", ""},
      {"   ", ""},
      {wide + " " + wide, ""},
      {" a b ", "a b"},
      {wide + "a" + wide + wide, "a"},
      {wide + wide + "\xD3\xEF" + " ", "\xD3\xEF"},
      // Tabs, line breaks and other controls are not spaces.
      {"\ta\n", "\ta\n"},
      {" \ta\n ", "\ta\n"},
      {"\r\n", "\r\n"},
      // Space bytes that belong to two-byte characters stay.
      {"\xB0 ", "\xB0 "},
      {"\xB0  ", "\xB0 "},
      {"a\xA1 ", "a\xA1 "},
      {"\xA1 a", "\xA1 a"},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
      {"\xB0\xA1\xA1", "\xB0\xA1\xA1"},
      {"\xA1\xA1\xA1", "\xA1"},
      {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0 ", "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0 "},
      {"\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0 ", "\xB0\xB0\xB0\xB0\xB0\xB0\xB0\xB0"},
      {"x\xA1\xA1\xA1\xA1\xA1 ", "x\xA1\xA1\xA1\xA1\xA1 "},
      {"x\xA1\xA1\xA1\xA1 ", "x"},
  };
  for (const SpacesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(TextTrim(c.text).str(), c.expected);
  }
}

TEST(TextRemoveSpaces, RemovesEverySpaceCharacter) {
  const std::string wide = kIdeographicSpace;
  // Spaces go from anywhere in the text, with the same stepping. In " \xA1" the leading space
  // goes, and the lone \xA1 at the end stays, since it is not a full ideographic space.
  const SpacesCase cases[] = {
      {"", ""},
      {" a b ", "ab"},
      {wide + "a" + wide + " b", "ab"},
      {"\ta\r\n", "\ta\r\n"},
      {"\xB0 ", "\xB0 "},
      {"\xA1 ", "\xA1 "},
      {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
      {" \xA1", "\xA1"},
      {"\xD3\xEF \xA1\xA1\xD2\xF4", "\xD3\xEF\xD2\xF4"},
  };
  for (const SpacesCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(TextRemoveSpaces(c.text).str(), c.expected);
  }
}

// The fixed seed repeats the same texts on every run. Every tenth round uses a 300-byte text and
// the others use 24 bytes. ASSERT stops at the first mismatch, which the trace line shows.
TEST(Spaces, AgreeWithPlainSteppingOnAwkwardTexts) {
  reference::AwkwardTexts texts(20);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.Next(round % 10 == 0 ? 300 : 24);
    SCOPED_TRACE(testing::PrintToString(text));
    ASSERT_EQ(TextTrim(text).str(), reference::Trim(text));
    ASSERT_EQ(TextRemoveSpaces(text).str(), reference::RemoveSpaces(text));
  }
}

// A count of zero or below gives the empty text.
TEST(BlankText, GivesThatManyAsciiSpaces) {
  EXPECT_EQ(BlankText(INT32_MIN).str(), "");
  EXPECT_EQ(BlankText(-1).str(), "");
  EXPECT_EQ(BlankText(0).str(), "");
  EXPECT_EQ(BlankText(1).str(), " ");
  EXPECT_EQ(BlankText(3).str(), "   ");
}

}  // namespace
}  // namespace lirato
