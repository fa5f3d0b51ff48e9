#include "text/search.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "tests/text/gbk_reference.h"
#include "text/slice.h"

namespace lirato {
namespace {

// GBK: "\x81\x41" and "\x81\x61" are two-byte characters whose trail bytes are 'A' and 'a'.
constexpr const char* kTrapUpper = "\x81\x41";
constexpr const char* kFullStop = "\xA1\xA3";  // 。
constexpr const char* kQuoteWord = "#\xD2\xFD\xBA\xC5";  // #引号

struct FindCase {
  std::string text;
  std::string sought;
  int32_t start;
  bool ignoreCase;
  int32_t expected;
};

TEST(TextFind, FindsAtCharacterStartsFromTheClampedStart) {
  const FindCase cases[] = {
      {"abcabc", "c", 1, false, 3},
      {"abcabc", "c", 4, false, 6},
      {"abcabc", "c", 6, false, 6},
      {"abcabc", "c", 0, false, 3},
      {"abcabc", "c", -5, false, 3},
      {"abcabc", "c", INT32_MIN, false, 3},
      {"abcabc", "c", 7, false, -1},
      {"abcabc", "c", INT32_MAX, false, -1},
      {"abcabc", "bca", 1, false, 2},
      {"abcabc", "abcabcd", 1, false, -1},
      {"abc", "x", 1, false, -1},
      {"", "a", 1, false, -1},
      // An empty sought text gives 1, not the start, while the searched range is not empty.
      {"abc", "", 3, false, 1},
      {"abc", "", -2, false, 1},
      {"abc", "", 4, false, -1},
      {"", "", 1, false, -1},
      // A trail byte that equals an ASCII letter is never a match of its own.
      {kTrapUpper, "A", 1, false, -1},
      {kTrapUpper, "A", 1, true, -1},
      {kTrapUpper, "a", 1, true, -1},
      {std::string("x") + kTrapUpper + "A", "A", 1, false, 4},
      {std::string(kTrapUpper) + "a", "A", 1, true, 3},
      // Stepping begins at the start as though a character began there.
      {kTrapUpper, "A", 2, false, 2},
      {"\xB0\xA1\xA1\xA3", kFullStop, 1, false, 3},
      {"\xB0\xA1\xA1\xA3", "\xA1\xA1", 1, false, -1},
      {"\xB0\xA1\xA1\xA3", "\xA1\xA1", 2, false, 2},
      {"\xB0\xB0\xA1", "\xB0\xA1", 1, false, -1},
      {"\xB0\xB0\xA1", "\xB0\xA1", 2, false, 2},
      {"\xB0\xB0\xB0\xA1", "\xB0\xA1", 1, false, 3},
      // Folding touches ASCII letters only, but every byte of the candidate.
      {"Location: x", "LOCATION", 1, true, 1},
      {"Location: x", "LOCATION", 1, false, -1},
      {"\xC1\xE1", "\xE1\xE1", 1, true, -1},
      // 丄 (81 41) and 乤 (81 61) are different characters, whatever their trail bytes.
      {kTrapUpper, "\x81\x61", 1, true, -1},
      {"[]", "{}", 1, true, -1},
      // A lead byte that ends the text is still a candidate.
      {"ab\xB0", "\xB0", 1, false, 3},
      {"\xB0", "\xB0\x41", 1, false, -1},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text) << " sought="
                                    << testing::PrintToString(c.sought) << " start=" << c.start
                                    << " ignoreCase=" << c.ignoreCase);
    EXPECT_EQ(TextFind(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

TEST(TextFind, FindsAcrossLongRunsOfTwoByteCharacters) {
  // Long enough for word-at-a-time scans; the parity of the run decides every candidate.
  std::string chinese;
  for (int i = 0; i < 1000; ++i) chinese += "\xD3\xEF\xA1\xA3";  // 语。
  const std::string text = "A" + chinese + "\xA3" + "A\xA1\xA3";
  // The "\xA3\xD3" pairs straddle characters; full stops are found.
  EXPECT_EQ(TextFind(text, "\xA3\xD3"), -1);
  EXPECT_EQ(TextFind(text, kFullStop), 4);
  EXPECT_EQ(TextFind(text, kFullStop, 4000), 4000);
  // Starting on a trail byte shifts every later character by one byte until the ASCII A.
  EXPECT_EQ(TextFind(text, kFullStop, 3), static_cast<int32_t>(text.size()) - 1);
  EXPECT_EQ(TextFind(text, "A\xA1\xA3"), -1);  // that A is the trail of "\xA3\x41"
  EXPECT_EQ(TextFind(text, "A", 2), -1);
  EXPECT_EQ(TextFindLast(text, kFullStop), static_cast<int32_t>(text.size()) - 1);
}

struct FindLastCase {
  std::string text;
  std::string sought;
  std::optional<int32_t> start;
  bool ignoreCase;
  int32_t expected;
};

TEST(TextFindLast, FindsTheLastOccurrenceEndingBeforeStart) {
  const FindLastCase cases[] = {
      {"a.b.c", ".", std::nullopt, false, 4},
      {"a.b.c", ".", 6, false, 4},
      {"a.b.c", ".", 100, false, 4},
      {"a.b.c", ".", INT32_MAX, false, 4},
      {"a.b.c", ".", 5, false, 4},
      {"a.b.c", ".", 4, false, 2},
      {"a.b.c", ".", 2, false, -1},
      {"a.b.c", ".", 1, false, -1},
      {"a.b.c", ".", 0, false, -1},
      {"a.b.c", ".", INT32_MIN, false, -1},
      {"a.b.c", "b.c", 6, false, 3},
      {"a.b.c", "b.c", 5, false, -1},
      {"aaa", "aa", std::nullopt, false, 2},
      {"", "a", std::nullopt, false, -1},
      {"abc", "", std::nullopt, false, 1},
      {"abc", "", 2, false, 1},
      {"abc", "", 1, false, -1},
      {"", "", std::nullopt, false, -1},
      {kTrapUpper, "A", std::nullopt, false, -1},
      {std::string("A") + kTrapUpper, "A", std::nullopt, false, 1},
      {std::string("A") + kTrapUpper, "a", std::nullopt, true, 1},
      {"x-Set-Cookie", "set-cookie", std::nullopt, true, 3},
      // Candidates are character starts counted from the first byte, whatever the window.
      {"\xB0\xB0\xB0", "\xB0", std::nullopt, false, 3},
      {"\xB0\xB0\xB0", "\xB0", 3, false, 1},
      {"\xB0\xB0\xB0", "\xB0\xB0", std::nullopt, false, 1},
  };
  for (const FindLastCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text) << " sought="
                                    << testing::PrintToString(c.sought)
                                    << " start=" << (c.start ? std::to_string(*c.start) : "omitted"));
    EXPECT_EQ(TextFindLast(c.text, c.sought, c.start, c.ignoreCase), c.expected);
  }
}

TEST(TextFindLast, RepeatingWithTheFoundPositionWalksBackwards) {
  const std::string text = std::string("a/") + kTrapUpper + "/b//c";
  std::vector<int32_t> found;
  for (int32_t at = TextFindLast(text, "/"); at != -1; at = TextFindLast(text, "/", at)) found.push_back(at);
  EXPECT_EQ(found, (std::vector<int32_t>{8, 7, 5, 2}));
}

struct ReplaceCase {
  std::string text;
  std::string sought;
  std::string replacement;
  bool ignoreCase;
  std::string expected;
};

TEST(TextReplace, ReplacesLeftToRightWithoutOverlap) {
  const ReplaceCase cases[] = {
      {"", "a", "b", false, ""},
      {"abc", "", "x", false, "abc"},
      {"abcabc", "b", "", false, "acac"},
      {"abcabc", "abc", "x", false, "xx"},
      {"aaaa", "aa", "b", false, "bb"},
      {"aaa", "aa", "b", false, "ba"},
      // Inserted text is not searched again.
      {"aaa", "a", "aa", false, "aaaaaa"},
      {"ab", "ab", "abab", false, "abab"},
      {"ab", "abc", "x", false, "ab"},
      {"Location: LOCATION", "location", "url", true, "url: url"},
      {"Location", "location", "url", false, "Location"},
      {kTrapUpper, "A", "B", false, kTrapUpper},
      {std::string("A") + kTrapUpper + "A", "A", "B", false, std::string("B") + kTrapUpper + "B"},
      {std::string("\xD3\xEF") + kFullStop + "\xD2\xF4" + kFullStop, kFullStop, "\r\n", false,
       "\xD3\xEF\r\n\xD2\xF4\r\n"},
      // After a match stepping starts over right behind it.
      {"\xB0\xB0\xB0", "\xB0", "-", false, "---"},
      {"x\xB0\xB0\xB0", "\xB0\xB0", "-", false, "x-\xB0"},
      {"a\xB0", "\xB0", "x", false, "ax"},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text) << " sought="
                                    << testing::PrintToString(c.sought));
    EXPECT_EQ(TextReplace(c.text, c.sought, c.replacement, c.ignoreCase).str(), c.expected);
  }
}

// One ignore-case rule for every search: ASCII letters that are characters of their own
// fold; a two-byte character matches only itself, although 丄 (81 41) and 乤 (81 61)
// differ only in a trail byte that is a letter.
TEST(Search, IgnoringCaseFoldsOnlyOneByteCharacters) {
  const std::string shang = "\x81\x41";  // 丄
  const std::string other = "\x81\x61";  // 乤
  struct Row {
    std::string text;
    std::string sought;
    int32_t found;  // TextFind and TextFindLast alike
  };
  const Row rows[] = {
      {shang, other, -1},
      {other, shang, -1},
      {"x" + shang + "Y", "X" + other + "y", -1},
      {"x" + shang + "Y", "X" + shang + "y", 1},
      {"ab" + shang + "CD", shang + "cd", 3},
      {shang + "a", other + "A", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(row.text)
                                    << " sought=" << testing::PrintToString(row.sought));
    EXPECT_EQ(TextFind(row.text, row.sought, 1, true), row.found);
    EXPECT_EQ(TextFindLast(row.text, row.sought, std::nullopt, true), row.found);
    EXPECT_EQ(TextReplace(row.text, row.sought, "#", true).str() == row.text, row.found == -1);
    EXPECT_EQ(TextEqualsIgnoreCase(row.text, row.sought), row.found == 1 && row.text.size() == row.sought.size());
  }
  EXPECT_EQ(TextLeftOf("a" + shang + "b", other, 1, true).str(), "");
  EXPECT_EQ(TextBetween("(" + shang + ")", "(", other, 1, true).str(), "");
  EXPECT_EQ(TextBetween("(" + shang + ")", "(", ")", 1, true).str(), shang);
}

TEST(TextStartsWith, PrefixesAtTheFirstCharacter) {
  struct Row {
    std::string text;
    std::string prefix;
    bool ignoreCase;
    bool expected;
  };
  const Row rows[] = {
      {"HTTP/1.1 200 OK", "HTTP/", false, true},
      {"http/1.1", "HTTP/", false, false},
      {"http/1.1", "HTTP/", true, true},
      {"ab", "abc", true, false},
      {"", "", false, true},
      {"x", "", false, true},
      {kTrapUpper, "\x81\x61", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.text) + " " + testing::PrintToString(row.prefix));
    EXPECT_EQ(TextStartsWith(row.text, row.prefix, row.ignoreCase), row.expected);
  }
}

TEST(TextReplace, DefaultReplacementDeletes) { EXPECT_EQ(TextReplace("a b c", " ").str(), "abc"); }

// The scanners skip ahead with memchr and decide character starts from the bytes just
// before a candidate; this checks them against plain stepping on texts full of traps.
TEST(Search, AgreesWithPlainSteppingOnAwkwardTexts) {
  reference::AwkwardTexts texts(20190905);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = texts.Next(round % 10 == 0 ? 300 : 24);
    const std::string sought = texts.SoughtIn(text, 4);
    const std::string replacement = texts.Next(3);
    const int32_t start = texts.Int(-2, static_cast<int>(text.size()) + 3);
    const bool ignoreCase = texts.Int(0, 1) == 1;
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(text) << " sought="
                                    << testing::PrintToString(sought) << " start=" << start
                                    << " ignoreCase=" << ignoreCase);
    ASSERT_EQ(TextFind(text, sought, start, ignoreCase), reference::Find(text, sought, start, ignoreCase));
    ASSERT_EQ(TextFindLast(text, sought, start, ignoreCase), reference::FindLast(text, sought, start, ignoreCase));
    ASSERT_EQ(TextFindLast(text, sought, std::nullopt, ignoreCase),
              reference::FindLast(text, sought, std::nullopt, ignoreCase));
    ASSERT_EQ(TextReplace(text, sought, replacement, ignoreCase).str(),
              reference::Replace(text, sought, replacement, ignoreCase));
  }
}

struct LeftOfCase {
  std::string text;
  std::string marker;
  int32_t start;
  bool ignoreCase;
  std::string expected;
};

TEST(TextLeftOf, GivesTheTextBeforeTheMarker) {
  const LeftOfCase cases[] = {
      {"Name: value", ": ", 1, false, "Name"},
      {"Name: value", "; ", 1, false, ""},
      {": value", ": ", 1, false, ""},
      {"a:b:c", ":", 3, false, "a:b"},
      {"a:b:c", ":", 0, false, "a"},
      {"a:b:c", ":", -7, false, "a"},
      {"a:b:c", ":", 5, false, ""},
      {"Content-Type: text", "content-type", 1, true, ""},
      {"x-Content-Type: text", "CONTENT", 1, true, "x-"},
      {"x-Content-Type: text", "CONTENT", 1, false, ""},
      // The marker is taken as it stands: "#引号" is not a quote here.
      {"say \"hi\"", std::string(kQuoteWord), 1, false, ""},
      {std::string("say ") + kQuoteWord, std::string(kQuoteWord), 1, false, "say "},
      {std::string(kTrapUpper) + "A", "A", 1, false, kTrapUpper},
  };
  for (const LeftOfCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text) << " marker="
                                    << testing::PrintToString(c.marker) << " start=" << c.start);
    EXPECT_EQ(TextLeftOf(c.text, c.marker, c.start, c.ignoreCase).str(), c.expected);
  }
}

TEST(TextLeftOf, LeftPartMarkerAndRestMakeTheText) {
  const std::pair<std::string, std::string> cases[] = {
      {"Name: value", ": "},
      {"a=1; b=2; c=3", "; "},
      {std::string("\xD3\xEF") + kFullStop + "\xD2\xF4", kFullStop},
      {std::string(kTrapUpper) + "xAy", "A"},
      {"==", "="},
  };
  for (const auto& [text, marker] : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    const int32_t at = TextFind(text, marker);
    ASSERT_NE(at, -1);
    const Text rest = TextMid(text, at + TextLength(marker), TextLength(text));
    EXPECT_EQ(TextConcat({TextLeftOf(text, marker), marker, rest}).str(), text);
  }
}

struct BetweenCase {
  std::string text;
  std::string left;
  std::string right;
  int32_t start;
  bool ignoreCase;
  std::string expected;
};

TEST(TextBetween, GivesTheBytesStrictlyBetweenTheMarkers) {
  const std::string json = R"({"access_token":"24.6c5e.2592000","expires_in":2592000,"scope":"audio"})";
  const std::string q = kQuoteWord;
  const BetweenCase cases[] = {
      {json, R"("access_token":")", R"(")", 1, false, "24.6c5e.2592000"},
      {json, q + "access_token" + q + ":" + q, q, 1, false, "24.6c5e.2592000"},
      {json, q + "expires_in" + q + ":", ",", 1, false, "2592000"},
      {json, q + "scope" + q + ":" + q, q + "}", 1, false, "audio"},
      {json, R"("ACCESS_TOKEN":")", R"(")", 1, true, "24.6c5e.2592000"},
      {json, R"("ACCESS_TOKEN":")", R"(")", 1, false, ""},
      {json, R"("refresh_token":")", R"(")", 1, false, ""},
      {json, R"("access_token":")", "#", 1, false, ""},
      {json, R"("access_token":")", R"(")", 3, false, ""},
      {"<a></a>", "<a>", "</a>", 1, false, ""},
      {"[1][2]", "[", "]", 0, false, "1"},
      {"[1][2]", "[", "]", 2, false, "2"},
      // The text itself is left alone: only the markers are translated.
      {"k=" + q + "v" + q + ";", "k=", ";", 1, false, q + "v" + q},
      {"k=" + q + "v" + q + ";", q, q, 1, false, ""},
      // A right marker that only occurs inside a two-byte character is not there.
      {std::string("(x") + kTrapUpper + ")", "(", "A", 1, false, ""},
  };
  for (const BetweenCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "text=" << testing::PrintToString(c.text) << " left="
                                    << testing::PrintToString(c.left) << " right=" << testing::PrintToString(c.right)
                                    << " start=" << c.start);
    EXPECT_EQ(TextBetween(c.text, c.left, c.right, c.start, c.ignoreCase).str(), c.expected);
  }
}

}  // namespace
}  // namespace lirato
