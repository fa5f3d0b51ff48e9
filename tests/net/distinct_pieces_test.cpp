/*
 * Checks three text helpers against fixed tables and random input. RemoveDuplicateTexts cuts a
 * text at a separator or into characters, keeps each distinct piece once in first-seen order, and
 * joins the survivors with the separator. SplitIntoCharacters cuts text into one- or two-byte
 * units, with CR LF as a single unit. FindInTextArray gives a 1-based position, or -1 when the
 * item is absent.
 */
#include "net/distinct_pieces.h"

#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lirato {
namespace {

TEST(RemoveDuplicateTextsTest, KeepsFirstOccurrencesJoinedBySeparator) {
  // With splitAtSeparator false the text is cut into characters and the separator only joins the
  // survivors, so "abca" with "," gives "a,b,c". With it true, an empty separator leaves the whole
  // text as one piece.
  struct Case {
    std::string text;
    std::string separator;
    bool splitAtSeparator;
    std::string expected;
  };
  const Case cases[] = {
      {"x=1; y=2; x=1", "; ", true, "x=1; y=2"},
      {"a;a;", ";", true, "a"},
      {"a;;b;;", ";", true, "a;;b"},        // the empty piece is kept once
      {"b;a;b;a", ";", true, "b;a"},
      {"a;A", ";", true, "a;A"},            // exact comparison
      {"abc", "", true, "abc"},             // empty separator: one piece
      {"", ";", true, ""},
      {"abca", "", false, "abc"},
      {"abca", ",", false, "a,b,c"},
      {"", ",", false, ""},
      {"\xD3\xEF" "a" "\xD3\xEF", "", false, "\xD3\xEF" "a"},
      {"a\r\na\r\n", "", false, "a\r\n"},
      {"a\ra\n", "|", false, "a|\r|\n"},
  };
  for (const auto& c : cases) {
    // Printing through gtest escapes CR, LF and high bytes, so a failing case shows its exact
    // input.
    SCOPED_TRACE(::testing::PrintToString(c.text) + " sep " + ::testing::PrintToString(c.separator));
    EXPECT_EQ(RemoveDuplicateTexts(c.text, c.separator, c.splitAtSeparator), c.expected);
  }
}

TEST(SplitIntoCharactersTest, CutsDoubleByteCharactersAndCrLfAsUnits) {
  struct Case {
    std::string text;
    std::vector<std::string> units;
  };
  const Case cases[] = {
      {"", {}},
      {"a\r\nb", {"a", "\r\n", "b"}},
      {"\r", {"\r"}},
      {"\n\r", {"\n", "\r"}},
      {"\r\r\n", {"\r", "\r\n"}},
      {"\xD3\xEF" "a", {"\xD3\xEF", "a"}},
      {"\x81" "a", {"\x81" "a"}},           // 0x81 leads whatever follows
      {"\x80" "a", {"\x80", "a"}},           // 0x80 does not
      {"a\x81", {"a", "\x81"}},              // a final lead byte stands alone
      {"\xFF\xFF\xFF", {"\xFF\xFF", "\xFF"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    // The array starts with a stale entry, so the comparison below also proves that the routine
    // replaces the array's contents rather than appending to them.
    TextArray items = {"stale"};
    const int32_t count = SplitIntoCharacters(c.text, &items);
    EXPECT_EQ(count, static_cast<int32_t>(c.units.size()));
    std::vector<std::string> got;
    for (const auto& item : items) got.push_back(item.str());
    EXPECT_EQ(got, c.units);
  }
}

TEST(SplitIntoCharactersTest, UnitsJoinBackToTheText) {
  std::mt19937 random(777);
  // Bytes run from 1 to 255, so no zero byte enters the text, and lengths from 0 to 30 include the
  // empty text.
  std::uniform_int_distribution<int> byte(1, 255);
  std::uniform_int_distribution<int> length(0, 30);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) text += static_cast<char>(byte(random));
    TextArray items;
    const int32_t count = SplitIntoCharacters(text, &items);
    std::string joined;
    for (const auto& item : items) {
      // Whatever the bytes are, each unit must be one or two bytes long and the units must join
      // back to the text unchanged.
      ASSERT_TRUE(item.size() == 1 || item.size() == 2);
      joined += item.str();
    }
    ASSERT_EQ(joined, text);
    ASSERT_EQ(count, static_cast<int32_t>(items.size()));
  }
}

TEST(FindInTextArrayTest, GivesTheFirstEqualItemOrMinusOne) {
  // Positions count from 1, so the first "a" is 1 and the empty item at the end is 4. An empty
  // array gives -1 even for an empty search text.
  EXPECT_EQ(FindInTextArray({}, "a"), -1);
  EXPECT_EQ(FindInTextArray({}, ""), -1);
  const TextArray items = {"a", "b", "a", ""};
  EXPECT_EQ(FindInTextArray(items, "a"), 1);
  EXPECT_EQ(FindInTextArray(items, "b"), 2);
  EXPECT_EQ(FindInTextArray(items, ""), 4);
  EXPECT_EQ(FindInTextArray(items, "A"), -1);
  EXPECT_EQ(FindInTextArray(items, "ab"), -1);
}

}  // namespace
}  // namespace lirato
