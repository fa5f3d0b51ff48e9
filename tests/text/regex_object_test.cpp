/*
 * Tests RegexObject on GBK text. Create takes a pattern and a text, plus flags for case
 * sensitivity, multiline anchors, finding every match and translating a quote marker in the
 * pattern. It reports success and keeps the results. MatchCount, MatchText and SubMatchText read
 * those results with 1-based indices and report 0-based byte positions, and Replace rewrites the
 * text using $ tokens. Case is ignored by default, and all matches are found by default.
 */
#include "text/regex_object.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "text/code_page.h"

namespace lirato {
namespace {

// Matches "<meta", as little as possible up to "charset=", then an optional non-word character
// such as a quote, and captures a run of word characters and hyphens as group 1.
constexpr const char* kMetaCharset = "<meta.+?charset=[^\\w]?([-\\w]+)";

// All matches of a Create, as texts.
std::vector<std::string> AllMatches(const RegexObject& re) {
  std::vector<std::string> out;
  for (int32_t i = 1; i <= re.MatchCount(); ++i) out.push_back(re.MatchText(i).str());
  return out;
}

TEST(RegexObject, FindsTheDeclaredCharset) {
  struct Case {
    const char* name;
    std::string page;
    std::string charset;
  };
  const Case cases[] = {
      {"http-equiv", "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", "utf-8"},
      {"capitals, case ignored", "<HTML><META HTTP-EQUIV=\"CONTENT-TYPE\" CONTENT=\"TEXT/HTML; CHARSET=UTF-8\">",
       "UTF-8"},
      {"html5 with quote", "<meta charset=\"gbk\">", "gbk"},
      {"after chinese text", Gbk("<title>语音</title><meta charset=gb2312>").str(), "gb2312"},
      {"split over two lines", "<meta http-equiv=\"Content-Type\"\ncontent=\"text/html; charset=utf-8\">", ""},
      {"no meta tag", "{\"access_token\":\"abc\"}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject re;
    EXPECT_TRUE(re.Create(kMetaCharset, c.page));
    // Group 1 of the first match, or an empty Text when nothing matched. A line feed before
    // "charset" stops the dot, which is why the two-line case expects empty.
    EXPECT_EQ(re.SubMatchText(1, 1).str(), c.charset);
  }
}

TEST(RegexObject, NoMatchIsStillASuccessfulCreate) {
  RegexObject re;
  ASSERT_TRUE(re.Create("xyz", "abcabc"));
  EXPECT_EQ(re.MatchCount(), 0);
  // 99 is a sentinel. A match index with no match writes -2.
  int32_t position = 99;
  EXPECT_EQ(re.MatchText(1, &position), Text());
  EXPECT_EQ(position, -2);
  EXPECT_EQ(re.SubMatchText(1, 1), Text());
  EXPECT_EQ(re.SubMatchCount(), 0);
  // With no matches, Replace returns the text unchanged.
  EXPECT_EQ(re.Replace("-"), Text("abcabc"));
}

TEST(RegexObject, RunawayBacktrackingStopsAndKeepsEarlierMatches) {
  // After the first "b" the second alternative backtracks exponentially over the a's;
  // the engine's step limit ends the search instead of the pattern running for ages.
  RegexObject re;
  ASSERT_TRUE(re.Create("b|(a+)+c", "b" + std::string(40, 'a')));
  // Only "b" is kept. The second alternative gives no match before the search stops.
  EXPECT_EQ(AllMatches(re), std::vector<std::string>{"b"});
}

// A default-constructed object answers every query with empty results.
TEST(RegexObject, EmptyBeforeCreate) {
  const RegexObject re;
  EXPECT_EQ(re.GetPattern(), Text());
  EXPECT_EQ(re.MatchCount(), 0);
  EXPECT_EQ(re.MatchText(1), Text());
  EXPECT_EQ(re.SubMatchText(1, 1), Text());
  EXPECT_EQ(re.SubMatchCount(), 0);
  EXPECT_EQ(re.Replace("x"), Text());
}

// A failed Create drops the earlier three matches but still reports the new pattern text.
TEST(RegexObject, InvalidPatternFailsAndLeavesNothing) {
  RegexObject re;
  ASSERT_TRUE(re.Create("(a)", "aaa"));
  ASSERT_EQ(re.MatchCount(), 3);
  EXPECT_FALSE(re.Create("(a", "aaa"));
  EXPECT_EQ(re.GetPattern(), Text("(a"));
  EXPECT_EQ(re.MatchCount(), 0);
  EXPECT_EQ(re.MatchText(1), Text());
  EXPECT_EQ(re.SubMatchText(1, 1), Text());
  EXPECT_EQ(re.SubMatchCount(), 0);
  EXPECT_EQ(re.Replace("b"), Text());
}

// With the last flag set, the marker in the pattern becomes a double quote, and GetPattern shows
// the translated pattern. Without it, the marker is matched literally.
TEST(RegexObject, QuoteMarkers) {
  const Text pattern = Gbk("a#引号b");
  RegexObject re;
  ASSERT_TRUE(re.Create(pattern, "xa\"by", false, true, true, true));
  EXPECT_EQ(re.GetPattern(), Text("a\"b"));
  EXPECT_EQ(re.MatchText(1), Text("a\"b"));

  ASSERT_TRUE(re.Create(pattern, "xa\"by"));
  EXPECT_EQ(re.GetPattern(), pattern);
  EXPECT_EQ(re.MatchCount(), 0);
  ASSERT_TRUE(re.Create(pattern, Gbk("xa#引号by")));
  EXPECT_EQ(re.MatchText(1), pattern);
}

// Each case lists every match expected for a pattern, text and flag set. Dot stops at a line feed
// but takes a carriage return. Multiline makes ^ and $ work at line boundaries, and \w, \d and \s
// are ASCII only. An empty match is recorded at each character start, so "x*" on a three-byte
// ASCII text yields four matches and on one two-byte character plus "a" yields three.
TEST(RegexObject, Dialect) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    bool caseSensitive;
    bool multiline;
    bool global;
    std::vector<std::string> matches;
  };
  const Case cases[] = {
      {"dot stops at a line feed", "a.c", "a\nc abc", false, true, true, {"abc"}},
      {"dot stops at a line feed without multiline", "a.c", "a\nc", false, false, true, {}},
      {"dot takes a carriage return", "a.c", "a\rc", false, true, true, {"a\rc"}},
      {"lazy quantifier", "<.+?>", "<a><b>", false, true, true, {"<a>", "<b>"}},
      {"greedy quantifier", "<.+>", "<a><b>", false, true, true, {"<a><b>"}},
      {"global finds all", "an", "banana", false, true, true, {"an", "an"}},
      {"first only", "an", "banana", false, true, false, {"an"}},
      {"ignore case by default", "abc", "ABC", false, true, true, {"ABC"}},
      {"case sensitive", "abc", "ABC abc", true, true, true, {"abc"}},
      {"multiline anchors at lines", "^\\w", "ab\ncd", false, true, true, {"a", "c"}},
      {"multiline start after a final line feed", "^", "a\n", false, true, true, {"", ""}},
      {"single-line start once", "^", "a\n", false, false, true, {""}},
      {"single-line anchors at the text", "^\\w", "ab\ncd", false, false, true, {"a"}},
      {"dollar at the very end only", "b$", "ab\n", false, false, true, {}},
      {"dollar at a line end with multiline", "b$", "ab\n", false, true, true, {"b"}},
      {"word characters are ASCII", "\\w+", Gbk("中abc文d").str(), false, true, true, {"abc", "d"}},
      {"digits are ASCII", "\\d", Gbk("１2").str(), false, true, true, {"2"}},
      {"space is ASCII", "\\s", Gbk("a　b c").str(), false, true, true, {" "}},
      {"dot takes a whole chinese character", ".", Gbk("语a").str(), false, true, true,
       {Gbk("语").str(), "a"}},
      {"chinese in the pattern", Gbk("语.").str(), Gbk("汉语音").str(), false, true, true, {Gbk("语音").str()}},
      {"unicode escape", "\\u8BED", Gbk("汉语").str(), false, true, true, {Gbk("语").str()}},
      {"character class", "[^a]", "\x81\x41" "a", false, true, true, {"\x81\x41"}},
      {"back-reference", "(\\w)\\1", "abbc", false, true, true, {"bb"}},
      {"empty matches advance", "x*", "abc", false, true, true, {"", "", "", ""}},
      {"empty and non-empty matches", "a*", "baaa", false, true, true, {"", "aaa", ""}},
      {"empty matches step over two-byte characters", "x*", Gbk("语a").str(), false, true, true, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject re;
    ASSERT_TRUE(re.Create(c.pattern, c.text, c.caseSensitive, c.multiline, c.global));
    EXPECT_EQ(AllMatches(re), c.matches);
  }
}

// A match never starts or ends inside a two-byte character, even where a trail byte
// equals the sought ASCII letter.
// Ignoring case folds the ASCII letters and nothing else: no full-width, Greek or Cyrillic
// letter, and no two-byte character whose trail byte is a letter (丄 81 41, 乤 81 61).
TEST(RegexObject, IgnoringCaseFoldsAsciiLettersOnly) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    std::vector<std::string> matches;
  };
  // A class holding a non-ASCII letter matches nothing when the other case is given, because only
  // ASCII letters are folded.
  const Case cases[] = {
      {"ascii", "aBc", "AbC", {"AbC"}},
      {"ascii in a class", "[a-c]+", "ABC", {"ABC"}},
      {"full-width", Gbk("ａ").str(), Gbk("Ａａ").str(), {Gbk("ａ").str()}},
      {"greek", Gbk("α").str(), Gbk("Αα").str(), {Gbk("α").str()}},
      {"cyrillic", Gbk("б").str(), Gbk("Бб").str(), {Gbk("б").str()}},
      {"cyrillic class", Gbk("[б]").str(), Gbk("Б").str(), {}},
      {"trail byte a letter", "\x81\x61", "\x81\x41", {}},
      {"trail byte a letter, escaped", "\\u4E64", "\x81\x41", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject re;
    ASSERT_TRUE(re.Create(c.pattern, c.text));
    EXPECT_EQ(AllMatches(re), c.matches);
  }
}

TEST(RegexObject, NeverMatchesATrailByte) {
  RegexObject re;
  // The 0x41 here is a trail byte, so "A" finds nothing inside the pair.
  ASSERT_TRUE(re.Create("A", "\x81\x41"));
  EXPECT_EQ(re.MatchCount(), 0);

  ASSERT_TRUE(re.Create("A", "\x81\x41" "A"));
  // Positions are 0-based byte offsets: the pair takes bytes 0 and 1, so the lone "A" is at 2.
  int32_t position = 0;
  EXPECT_EQ(re.MatchText(1, &position), Text("A"));
  EXPECT_EQ(position, 2);

  // The euro byte read with an ASCII trail is one character here, not € then "A".
  ASSERT_TRUE(re.Create("A", "\x80\x41"));
  EXPECT_EQ(re.MatchCount(), 0);
  // An invalid pair and a lone lead byte at the end stay whole too.
  ASSERT_TRUE(re.Create(" |x", "\x81 x\x81"));
  EXPECT_EQ(AllMatches(re), std::vector<std::string>{"x"});
}

// Positions count bytes, so a text after one two-byte character starts at 2, and the second "b" in
// the two-character case sits at 2 + 1 + 2 = 5.
TEST(RegexObject, Positions) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    bool caseSensitive;
    int32_t matchIndex;
    std::string value;
    int32_t position;
  };
  const Case cases[] = {
      {"example", "abc", "xxabc", false, 1, "abc", 2},
      {"at the start", "abc", "abcx", false, 1, "abc", 0},
      {"second match", "abc", "abcabc", false, 2, "abc", 3},
      {"case ignored", "abc", "xxABC", false, 1, "ABC", 2},
      {"case kept", "ABC", "xxABC", true, 1, "ABC", 2},
      {"after a chinese character", "abc", Gbk("语abc").str(), false, 1, "abc", 2},
      {"between chinese characters", "b", Gbk("语b语b").str(), false, 2, "b", 5},
      {"chinese match", Gbk("音").str(), Gbk("语音").str(), false, 1, Gbk("音").str(), 2},
      // The search starts one byte before the match, so an equal text there is found first.
      {"overlapping occurrence", "(?<=a)aa", "aaa", false, 1, "aa", 0},
      {"empty match", "x*", "ab", false, 2, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject re;
    ASSERT_TRUE(re.Create(c.pattern, c.text, c.caseSensitive));
    int32_t position = 99;
    EXPECT_EQ(re.MatchText(c.matchIndex, &position).str(), c.value);
    EXPECT_EQ(position, c.position);
  }
}

// Offsets: "me " takes 3 bytes, so "site" follows "joe@" at 7, and "bob" follows "me joe@site, "
// at 13.
TEST(RegexObject, SubMatches) {
  RegexObject re;
  ASSERT_TRUE(re.Create("(\\w+)@(\\w+)(!)?", "me joe@site, bob@host!"));
  ASSERT_EQ(re.MatchCount(), 2);
  EXPECT_EQ(re.SubMatchCount(), 3);
  int32_t position = 0;
  EXPECT_EQ(re.SubMatchText(1, 2, &position), Text("site"));
  EXPECT_EQ(position, 7);
  EXPECT_EQ(re.SubMatchText(2, 1, &position), Text("bob"));
  EXPECT_EQ(position, 13);
  EXPECT_EQ(re.SubMatchText(2, 3), Text("!"));
  // A group that took no part gives an empty Text and writes position 0, not -2.
  EXPECT_EQ(re.SubMatchText(1, 3, &position), Text()) << "a group that took no part";
  EXPECT_EQ(position, 0);

  // Match 0, match 3, group 0 and group 4 are all out of range and write -2.
  for (const auto& [match, group] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {3, 1}, {1, 0}, {1, 4}}) {
    SCOPED_TRACE(testing::Message() << match << ", " << group);
    position = 99;
    EXPECT_EQ(re.SubMatchText(match, group, &position), Text());
    EXPECT_EQ(position, -2);
  }
  position = 99;
  EXPECT_EQ(re.MatchText(0, &position), Text());
  EXPECT_EQ(position, -2);
}

// Replace supports $n, $& for the whole match, $$ for a dollar, and $` and $' for the text before
// and after the match. With global off, only the first match is replaced.
TEST(RegexObject, Replace) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string text;
    bool global;
    std::string replacement;
    std::string expected;
  };
  const Case cases[] = {
      {"groups", "(\\w+)@(\\w+)", "joe@site bob@host", true, "$2 at $1", "site at joe host at bob"},
      {"first only", "(\\w+)@(\\w+)", "joe@site bob@host", false, "$2 at $1", "site at joe bob@host"},
      {"whole match and dollar", "b+", "abbc", true, "[$&]$$", "a[bb]$c"},
      {"before and after", "b", "abc", true, "<$`|$'>", "a<a|c>c"},
      {"missing group stays literal", "(a)", "a", true, "$2$0$x$", "$2$0$x$"},
      {"two digits fall back to one", "(a)", "a", true, "$10", "a0"},
      {"two-digit group", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", true, "$10$1", "ja"},
      {"unset group is empty", "a(x)?", "ab", true, "[$1]", "[]b"},
      {"omitted replacement deletes", "b", "abcb", true, "", "ac"},
      {"chinese", Gbk("语").str(), Gbk("语音语").str(), true, "X", Gbk("X音X").str()},
      {"chinese replacement", "a", "bab", true, Gbk("语").str(), Gbk("b语b").str()},
      {"empty matches", "x*", "ab", true, "-", "-a-b-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegexObject re;
    ASSERT_TRUE(re.Create(c.pattern, c.text, false, true, c.global));
    EXPECT_EQ(re.Replace(c.replacement).str(), c.expected);
  }
}

TEST(RegexObject, CopiesKeepTheirOwnMatches) {
  RegexObject original;
  ASSERT_TRUE(original.Create("(b)", "abcb"));
  // The copy keeps its own matches, pattern and text, so a later Create on the original does not
  // change them.
  RegexObject copy(original);
  ASSERT_TRUE(original.Create("z", "xyz"));
  EXPECT_EQ(copy.MatchCount(), 2);
  EXPECT_EQ(copy.SubMatchText(2, 1), Text("b"));
  EXPECT_EQ(copy.GetPattern(), Text("(b)"));
  EXPECT_EQ(copy.Replace("[$1]"), Text("a[b]c[b]"));

  RegexObject assigned;
  assigned = copy;
  EXPECT_EQ(assigned.MatchCount(), 2);
  // Assignment and move carry the matches along. The original reports only its newest result, "z".
  RegexObject moved(std::move(assigned));
  EXPECT_EQ(moved.MatchText(1), Text("b"));
  EXPECT_EQ(original.MatchText(1), Text("z"));
}

}  // namespace
}  // namespace lirato
