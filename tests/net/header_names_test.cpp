/*
 * Tests the header-text helpers. NormalizeHeaderNames drops lines without a colon and upper-cases
 * a to z at the start of a name and after each '-'. GetHeaderValue reads one value from a header
 * block, and TextRightOfLast gives the text after the last marker. The normaliser is checked on a
 * fixed table and, on random blocks, against ReferenceNormalize, a byte-by-byte restatement of the
 * same rule.
 */
#include "net/header_names.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lirato {
namespace {

struct Row {
  std::string input;
  std::string expected;
};

TEST(NormalizeHeaderNamesTest, CapitalisesNamesAndKeepsEverythingElse) {
  // Only CR LF ends a line, so a lone CR or LF stays inside the line: in "a\rb: 1" the 'b' follows
  // CR, not '-', and stays lower case.
  const Row rows[] = {
      {"accept: */*\r\nx-requested-with: y", "Accept: */*\r\nX-Requested-With: y"},
      {"content-type: text/html", "Content-Type: text/html"},
      {"CONTENT-type: a", "CONTENT-Type: a"},
      {"accept:TEXT/html", "Accept:TEXT/html"},                 // value untouched, no space added
      {"x-a:  b-c: d-e ", "X-A:  b-c: d-e "},                   // only bytes before the first colon
      {"x-: 1", "X-: 1"},                                       // trailing '-' kept
      {"a--b: 1", "A--B: 1"},                                   // doubled '-' kept
      {"-a: 1", "-A: 1"},
      {"1a-2b-_c: v", "1a-2b-_c: v"},                           // only a-z change
      {": v", ": v"},                                           // empty name
      {"a: 1\r\n", "A: 1"},                                     // no final CR LF
      {"a: 1\r\n\r\nb: 2\r\n\r\n", "A: 1\r\nB: 2"},             // empty lines dropped
      {"no colon\r\nnone here", ""},
      {"", ""},
      {"\r\n", ""},
      {"a\rb: 1\r\nc\nd: 2", "A\rb: 1\r\nC\nd: 2"},              // lone CR and LF are line content
      {"\xD3\xEF-a: v", "\xD3\xEF-A: v"},                       // two-byte character in the name
      {"x-\xB0" "a: 1", "X-\xB0" "a: 1"},                       // trail byte 'a' is not a letter here
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(NormalizeHeaderNames(row.input), row.expected);
  }
}

// The documented net effect, byte by byte, for ASCII blocks.
std::string ReferenceNormalize(const std::string& block) {
  std::string out;
  std::size_t from = 0;
  // The <= lets the loop take the piece after a final CR LF, and moving from past the end once no
  // separator remains stops the loop after the last piece.
  while (from <= block.size()) {
    auto end = block.find("\r\n", from);
    std::string line = block.substr(from, end == std::string::npos ? std::string::npos : end - from);
    from = end == std::string::npos ? block.size() + 1 : end + 2;
    if (end == std::string::npos && line.empty()) break;  // no piece after a final separator
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    // Only the bytes before the first colon form the name, so "x-a:  b-c" becomes "X-A:  b-c" with
    // its value untouched.
    for (std::size_t i = 0; i < colon; ++i) {
      bool upper = i == 0 || line[i - 1] == '-';
      if (upper && line[i] >= 'a' && line[i] <= 'z') line[i] = static_cast<char>(line[i] - 'a' + 'A');
    }
    out += line + "\r\n";
  }
  // Every kept line gained CR LF, so removing two bytes drops the final separator, and an empty
  // result stays empty. Trace: "a-b: c\r\n" yields the line "a-b: c", then an empty last piece
  // that breaks the loop, giving "A-B: c".
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

TEST(NormalizeHeaderNamesTest, MatchesTheByteRuleOnRandomBlocks) {
  // The alphabet is ASCII only, which is all the reference handles, and contains '-', ':', space,
  // CR and LF. Dashes, empty lines, lone CR or LF and colon-less lines therefore turn up often,
  // and the fixed seed repeats the same 2000 blocks on every run.
  const std::string alphabet = "aZb-:- \r\nx";
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string block;
    for (int n = length(random); n > 0; --n) block += alphabet[pick(random)];
    SCOPED_TRACE(::testing::PrintToString(block));
    ASSERT_EQ(NormalizeHeaderNames(block), ReferenceNormalize(block));
  }
}

TEST(CapitalizeFirstTest, UpperCasesOnlyAnAsciiFirstLetter) {
  // Only a first byte from a to z changes: '{' is the byte after 'z', and a high first byte leaves
  // the letter after it alone.
  const Row rows[] = {
      {"", ""}, {"abc", "Abc"}, {"Abc", "Abc"}, {"aBC", "ABC"}, {"1bc", "1bc"}, {"z", "Z"}, {"{", "{"},
      {"\xB0" "a", "\xB0" "a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(CapitalizeFirst(row.input), row.expected);
  }
}

TEST(GetHeaderValueTest, TakesTheFirstLineStartingWithTheName) {
  struct Case {
    std::string block;
    std::string name;
    std::string expected;
  };
  // The first line that starts with the name decides the result, even when it does not go on with
  // ": ". The value is whatever follows the last "name: " on that line.
  const Case cases[] = {
      {"Content-Type: text/html\r\nLocation: /next", "Location", "/next"},
      {"X: 1\r\nX: 2", "X", "1"},
      {"Location: a: b", "Location", "a: b"},
      {"Set: a Set: b", "Set", "b"},                            // after the last marker on the line
      {"Connection-Info: x\r\nConnection: close", "Connection", ""},  // prefix match stops the search
      {"location: /x", "Location", ""},                         // names compare case-sensitively
      {"Location:/x\r\nLocation: /y", "Location", ""},          // first match lacks "Location: "
      {"Location: ", "Location", ""},
      {"HTTP/1.1 302 Found\r\nLocation: /z\r\n\r\n", "Location", "/z"},
      {"A: 1", "B", ""},
      {"", "A", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.block + " / " + c.name);
    EXPECT_EQ(GetHeaderValue(c.block, c.name), c.expected);
  }
}

TEST(TextRightOfLastTest, GivesTheTextAfterTheLastMarker) {
  struct Case {
    std::string text;
    std::string marker;
    std::optional<int32_t> start;
    bool ignoreCase;
    std::string expected;
  };
  // Positions count from 1, and a marker counts only if it starts before the start position. In
  // "a=b=c" the markers sit at 2 and 4, so a start of 4 gives "b=c", 5 gives "c" and 2 gives "".
  const Case cases[] = {
      {"x=1=2", "=", std::nullopt, false, "2"},
      {"abc", "=", std::nullopt, false, ""},
      {"abc=", "=", std::nullopt, false, ""},
      {"ab", "abc", std::nullopt, false, ""},
      {"", "=", std::nullopt, false, ""},
      {"a=b=c", "=", 4, false, "b=c"},        // only markers ending before position 4
      {"a=b=c", "=", 5, false, "c"},
      {"a=b=c", "=", 2, false, ""},
      {"aXbxc", "x", std::nullopt, false, "c"},
      {"aXbXc", "x", std::nullopt, false, ""},
      {"aXbXc", "x", std::nullopt, true, "c"},
      {"k: v: w", ": ", std::nullopt, false, "w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.marker);
    EXPECT_EQ(TextRightOfLast(c.text, c.marker, c.start, c.ignoreCase), c.expected);
  }
}

}  // namespace
}  // namespace lirato
