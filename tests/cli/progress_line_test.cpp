// The progress line as a function of its numbers, and the terminal width it must fit.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lirato::cli {
namespace {

TEST(ClockText, MinutesThenHours) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0, "0:00"}, {9.99, "0:09"}, {61, "1:01"}, {3599, "59:59"}, {3600, "1:00:00"}, {36061, "10:01:01"}, {-5, "0:00"},
  };
  for (const auto& [seconds, text] : cases) EXPECT_EQ(ClockText(seconds), text) << seconds;
}

TEST(ProgressLine, CountsElapsedAndEstimate) {
  struct Case {
    Language language;
    int32_t done;
    int32_t total;
    double elapsed;
    std::string line;
  };
  const std::vector<Case> cases = {
      // Nothing done yet: no estimate to give.
      {Language::English, 0, 5, 2, "a.txt: 0/5 chunks, 0:02 elapsed"},
      {Language::English, 3, 10, 12, "a.txt: 3/10 chunks, 0:12 elapsed, about 0:28 left"},
      {Language::English, 1, 2, 90, "a.txt: 1/2 chunks, 1:30 elapsed, about 1:30 left"},
      // All done: nothing left to estimate.
      {Language::English, 10, 10, 40, "a.txt: 10/10 chunks, 0:40 elapsed"},
      {Language::Chinese, 3, 10, 12, "a.txt：3/10 段，已用 0:12，约剩 0:28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(ProgressLine(c.language, "a.txt", c.done, c.total, c.elapsed), c.line);
  }
}

TEST(ProgressLine, ShortensTheNameFromTheLeftToFitTheTerminal) {
  const std::string numbers = ": 3/10 chunks, 0:12 elapsed, about 0:28 left";  // 44 cells
  const std::string name = "/home/user/books/chapter-01.txt";              // 31 cells
  EXPECT_EQ(ProgressLine(Language::English, name, 3, 10, 12, 80), name + numbers);
  const std::string fitted = ProgressLine(Language::English, name, 3, 10, 12, 60);
  EXPECT_EQ(fitted, "…chapter-01.txt" + numbers);
  EXPECT_LE(TerminalWidth(fitted), 59);
  // Wide characters take two cells each.
  const std::string wide = ProgressLine(Language::English, "第一章第二章.txt", 3, 10, 12, 54);
  EXPECT_EQ(wide, "…二章.txt" + numbers);
  EXPECT_LE(TerminalWidth(wide), 53);
  // No room at all: the numbers alone.
  EXPECT_EQ(ProgressLine(Language::English, name, 3, 10, 12, 20), numbers);
}

TEST(TerminalWidth, WideAndNarrow) {
  EXPECT_EQ(TerminalWidth(""), 0);
  EXPECT_EQ(TerminalWidth("abc"), 3);
  EXPECT_EQ(TerminalWidth("中文"), 4);
  EXPECT_EQ(TerminalWidth("，"), 2);
  EXPECT_EQ(TerminalWidth("é"), 1);
}

}  // namespace
}  // namespace lirato::cli
