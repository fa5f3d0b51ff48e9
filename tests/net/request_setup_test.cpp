// The request setup both routines share: method table, proxy form, target URL, and the
// header lines carried from the caller's block to the wire.
#include "net/request_setup.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace lirato::request {
namespace {

// MethodText maps 0 to 7 to the verbs in the table, and every other number, INT32_MIN included, to
// GET. ClampMethod must keep that: a clamped value renders the same text.
TEST(MethodTest, NumbersOutsideTheTableMeanGet) {
  const std::pair<int32_t, const char*> rows[] = {
      {0, "GET"}, {1, "POST"}, {2, "HEAD"}, {3, "PUT"}, {4, "OPTIONS"}, {5, "DELETE"},
      {6, "TRACE"}, {7, "CONNECT"}, {8, "GET"}, {-1, "GET"}, {INT32_MIN, "GET"},
  };
  for (const auto& [method, text] : rows) {
    SCOPED_TRACE(method);
    EXPECT_EQ(MethodText(method), text);
    EXPECT_EQ(MethodText(ClampMethod(method)), text);
  }
}

TEST(ProxyForTest, PlainHttpNamesTheProxyForHttpOnly) {
  EXPECT_EQ(ProxyFor(Text(), false), "");
  EXPECT_EQ(ProxyFor(Text("10.0.0.1:3128"), false), "10.0.0.1:3128");
  EXPECT_EQ(ProxyFor(Text("10.0.0.1:3128"), true), "10.0.0.1:3128");
  EXPECT_EQ(ProxyFor(Text("http://p:1"), false), "p:1");
  EXPECT_EQ(ProxyFor(Text("https=p:1"), true), "p:1");
}

TEST(TargetUrlTest, EscapesTheTargetsBytes) {
  // The space becomes %20 and the two high bytes become upper-case hex escapes, while '/' and '?'
  // stay as they are. The port is written even when it is 80.
  EXPECT_EQ(TargetUrl(false, "h", 80, "/a b?\xC4\xE3"), "http://h:80/a%20b?%C4%E3");
  EXPECT_EQ(TargetUrl(true, "h", 8443, "/"), "https://h:8443/");
}

TEST(RequestHeaderLinesTest, JoiningThePiecesGivesTheBlockBack) {
  // Splitting a block into lines and joining them again gives back the exact text, including lone
  // CR or LF, empty lines and a trailing line end.
  for (const char* block : {"", "A: 1", "A: 1\r\n", "\r\nA: 1\r\n\r\nB:", "A: 1\rB: 2\nC", "\r\n"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(block)));
    EXPECT_EQ(RequestHeaderLines(block).Block(), Text(block));
  }
  RequestHeaderLines lines("A: 1\r");
  // A CR at the end of one piece and an LF at the start of the next join into a single line break,
  // giving two wire lines.
  lines.Append("\nB: 2");  // the CR and the LF meet
  EXPECT_EQ(lines.Block(), Text("A: 1\r\nB: 2"));
  EXPECT_EQ(lines.WireLines(), (std::vector<std::string>{"A: 1", "B: 2"}));
}

TEST(RequestHeaderLinesTest, ContainsLooksInEveryLineIgnoringCase) {
  const RequestHeaderLines lines("X-A: 1\r\nuser-agent: x\r\n");
  // The search is case-insensitive across every line, so "user-agent: x" matches "User-Agent: ".
  EXPECT_TRUE(lines.Contains("User-Agent: "));
  EXPECT_FALSE(lines.Contains("Accept:"));
  EXPECT_TRUE(RequestHeaderLines().empty());
  EXPECT_FALSE(lines.empty());
}

TEST(RequestHeaderLinesTest, NormalizeDropsLinesWithoutAColon) {
  RequestHeaderLines lines("accept: */*\r\nno colon\r\n\r\nx-requested-with: y\r\n");
  // Empty lines and lines without a colon are dropped, names are given their capitalised form, and
  // no line end follows the last line.
  lines.Normalize();
  EXPECT_EQ(lines.Block(), Text("Accept: */*\r\nX-Requested-With: y"));
  RequestHeaderLines none("no colon");
  none.Normalize();
  EXPECT_TRUE(none.empty());
}

TEST(RequestHeaderLinesTest, WireLinesSkipEmptyOnesAndRefuseNonHeaderLines) {
  using Lines = std::vector<std::string>;
  // Empty lines are skipped. The result is nullopt when any line has no name before its colon, or
  // when a lone CR or LF splits a line.
  const std::pair<std::string, std::optional<Lines>> rows[] = {
      {"", Lines{}},
      {"A: 1\r\nB: 2\r\n", Lines{"A: 1", "B: 2"}},
      {"\r\nA: 1\r\n\r\nB:\r\n", Lines{"A: 1", "B:"}},
      {"A: 1\r\nno colon", std::nullopt},
      {": value", std::nullopt},
      {"A: 1\nB: 2", std::nullopt},  // a lone line feed would start a line of its own on the wire
      {"A: 1\rB: 2", std::nullopt},
  };
  for (const auto& [block, expected] : rows) {
    SCOPED_TRACE(block);
    EXPECT_EQ(RequestHeaderLines(block).WireLines(), expected);
  }
}

}  // namespace
}  // namespace lirato::request
