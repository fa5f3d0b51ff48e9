// The accuracy report: the front-end and plain espeak-ng (cmn-latn-pinyin reading the
// characters itself) side by side on the lists in accuracy/: polyphonic characters in
// sentences, the tone changes of 一 and 不, and numbers and symbols. The report is printed;
// the front-end must reach the goals (97 %, 100 %, 95 %).
#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "service/mandarin/normalize_text.h"
#include "service/protocol/utf8.h"
#include "tests/service/mandarin/mandarin_fixture.h"
#include "tests/support/command_output.h"

namespace lirato::service::mandarin {
namespace {

// One case of a list: text, then a tab, then the expected reading. target counts ideographs only,
// so punctuation or Latin letters before the bracket don't shift it.
struct Row {
  std::string text;      // without the target's brackets
  std::size_t target = 0;  // index of the target among the text's ideographs
  std::string target_character;
  std::string expected;  // a syllable, or a pinyin line with | between accepted ways
  std::string group;     // from the last "## name" line before the row
};

// With marked set, the bracketed character is unbracketed in text, and its index among the
// ideographs is recorded. For example, "他[行]了" gives text "他行了", target_character "行" and target
// 1. A line without a tab fails an expectation and is dropped.
std::vector<Row> ReadRows(const std::string& name, bool marked) {
  std::ifstream in(std::string(LIRATO_ACCURACY_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::vector<Row> rows;
  // Rows of the polyphone list that come before its first header are grouped as dictionary
  // examples. Other lists start with an empty group name.
  std::string group = name.starts_with("polyphones") ? "dictionary examples" : "";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) group = line.substr(3);
    // The header check runs before this skip, so a "## " line sets the group and is then skipped
    // like any other comment.
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << line;
    if (tab == std::string::npos) continue;
    Row row{line.substr(0, tab), 0, {}, line.substr(tab + 1), group};
    if (marked) {
      const std::size_t open = row.text.find('[');
      const std::size_t close = row.text.find(']');
      EXPECT_TRUE(open != std::string::npos && close > open) << line;
      row.target_character = row.text.substr(open + 1, close - open - 1);
      // Counts the ideographs in the bytes before '['. That count is the target's index among the
      // ideographs of the unbracketed text.
      for (const char32_t c : DecodeUtf8(row.text.substr(0, open))) row.target += IsIdeograph(c) ? 1 : 0;
      row.text = row.text.substr(0, open) + row.target_character + row.text.substr(close + 1);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The reading given to each ideograph of text, in order ("-" where none), from a list of
// (character, syllable) pairs in the order they were read.
std::vector<std::string> Align(const std::string& text, const std::vector<std::pair<char32_t, std::string>>& read) {
  std::vector<std::string> out;
  std::size_t next = 0;
  for (const char32_t c : DecodeUtf8(text)) {
    if (!IsIdeograph(c)) continue;
    // Looks at most four readings past the last match. A reading list with characters missing or
    // added can then catch up without jumping to the same character much further on. For example,
    // with next = 2 only read[2] to read[5] are tried.
    std::size_t found = next;
    while (found < read.size() && found < next + 4 && read[found].first != c) ++found;
    // When nothing matches, next stays where it was, so a character with no reading doesn't use up
    // the readings of the ones after it.
    if (found < read.size() && read[found].first == c) {
      out.push_back(read[found].second);
      next = found + 1;
    } else {
      out.push_back("-");
    }
  }
  return out;
}

// Pairs each character of a Chinese word with the syllable at the same position and skips all
// other word kinds. A character past the end of the word's syllables gets no pair, and Align later
// gives it "-".
std::vector<std::pair<char32_t, std::string>> FrontEndReadings(const std::string& text) {
  std::vector<std::pair<char32_t, std::string>> read;
  for (const Word& word : testing::FrontEnd().Read(text)) {
    if (word.kind != WordKind::Chinese) continue;
    const std::u32string& characters = word.text;
    for (std::size_t i = 0; i < characters.size() && i < word.syllables.size(); ++i) {
      read.emplace_back(characters[i], word.syllables[i]);
    }
  }
  return read;
}

std::string RunEspeak(const std::string& options, const std::string& text) {
  // The text goes to espeak-ng on its standard input; -q keeps it from playing sound. Only the
  // captured output is returned.
  return lirato::testing::RunCommand("espeak-ng -q -v cmn-latn-pinyin " + options, text).output;
}

// espeak-ng's own readings of the characters: its trace says "Replace: 行 xing2" for each.
std::vector<std::pair<char32_t, std::string>> EspeakReadings(const std::string& text) {
  std::vector<std::pair<char32_t, std::string>> read;
  std::istringstream trace(RunEspeak("-X", text));
  for (std::string line; std::getline(trace, line);) {
    if (!line.starts_with("Replace:")) continue;
    // Drops the 8 characters of "Replace:" and reads the key, then its syllables.
    std::istringstream fields(line.substr(8));
    std::string key;
    std::string value;
    fields >> key;
    const std::u32string characters = DecodeUtf8(key);
    std::vector<std::string> syllables;
    while (fields >> value) syllables.push_back(value);
    for (std::size_t i = 0; i < characters.size(); ++i) {
      // Syllables are assigned by position only when there are as many as there are characters.
      // Otherwise each character gets "?", which no expected reading accepts.
      std::string syllable = i < syllables.size() && characters.size() == syllables.size() ? syllables[i] : "?";
      // A syllable that doesn't end in a tone digit 1 to 5 gets tone 5, so "ma" becomes "ma5",
      // matching the lists' neutral-tone form.
      if (!syllable.empty() && (syllable.back() < '1' || syllable.back() > '5')) syllable += "5";
      read.emplace_back(characters[i], syllable);
    }
  }
  return read;
}

// espeak-ng's phonemes of a text, without the spaces, pauses and stress marks that differ
// between a text and its pinyin.
std::string Phonemes(const std::string& text) {
  std::string out;
  for (const char c : RunEspeak("-x", text)) {
    if (c != ' ' && c != '\n' && c != '_' && c != '|' && c != '\'' && c != ',') out.push_back(c);
  }
  return out;
}

// An exact match against any way separated by '|'. "xing2|hang2" accepts "hang2" but not "hang".
// An empty expected string accepts nothing.
bool Accepts(const std::string& expected, const std::string& actual) {
  std::istringstream ways(expected);
  for (std::string way; std::getline(ways, way, '|');) {
    if (way == actual) return true;
  }
  return false;
}

struct Score {
  std::size_t frontEnd = 0;
  std::size_t espeak = 0;
  std::size_t total = 0;
};

// Percentages are of score.total. A zero character count prints padding in place of the "over N
// characters" phrase.
void Print(const std::string& group, const Score& score, std::size_t characters) {
  const auto percent = [&](std::size_t n) { return 100.0 * static_cast<double>(n) / static_cast<double>(score.total); };
  std::cout << std::left << std::setw(26) << group << std::right << std::setw(5) << score.total << " cases"
            << (characters ? " over " + std::to_string(characters) + " characters" : std::string(22, ' '))
            << std::fixed << std::setprecision(1) << "   front-end " << std::setw(5) << percent(score.frontEnd)
            << " %   espeak-ng " << std::setw(5) << percent(score.espeak) << " %\n";
}

// espeak-ng runs once, on all rows joined by newlines, and offset counts the ideographs of earlier
// rows so that offset + target finds this row's target. For rows "他行" and "银行" with target 1 in
// both, the second target is espeak[3]. The front-end reads each row on its own.
Score ScoreTargets(const std::vector<Row>& rows, std::set<std::string>* characters,
                   std::map<std::string, Score>* groups) {
  Score score;
  std::string all;
  for (const Row& row : rows) all += row.text + "\n";
  const auto espeak = Align(all, EspeakReadings(all));
  std::size_t offset = 0;
  for (const Row& row : rows) {
    const auto frontEnd = Align(row.text, FrontEndReadings(row.text));
    const std::string mine = row.target < frontEnd.size() ? frontEnd[row.target] : "-";
    const std::string theirs = offset + row.target < espeak.size() ? espeak[offset + row.target] : "-";
    // Advanced only after theirs is taken, so it still points at this row's first ideograph during
    // the lookup.
    for (const char32_t c : DecodeUtf8(row.text)) offset += IsIdeograph(c) ? 1 : 0;
    characters->insert(row.target_character);
    ++score.total;
    score.frontEnd += Accepts(row.expected, mine) ? 1 : 0;
    score.espeak += Accepts(row.expected, theirs) ? 1 : 0;
    // std::map keeps the groups sorted by name, which is the order in which they are printed.
    Score& group = (*groups)[row.group];
    ++group.total;
    group.frontEnd += Accepts(row.expected, mine) ? 1 : 0;
    group.espeak += Accepts(row.expected, theirs) ? 1 : 0;
    if (!Accepts(row.expected, mine)) {
      std::cout << "  front-end miss: " << row.text << " " << row.target_character << " " << mine << ", expected "
                << row.expected << "\n";
    }
  }
  return score;
}

TEST(AccuracyReport, FrontEndAgainstPlainEspeak) {
  std::set<std::string> polyphoneCharacters;
  std::set<std::string> toneCharacters;
  std::map<std::string, Score> polyphoneGroups;
  std::map<std::string, Score> toneGroups;
  const Score polyphones = ScoreTargets(ReadRows("polyphones.tsv", true), &polyphoneCharacters, &polyphoneGroups);
  const Score tones = ScoreTargets(ReadRows("tone_changes.tsv", true), &toneCharacters, &toneGroups);

  Score numbers;
  for (const Row& row : ReadRows("numbers.tsv", false)) {
    ++numbers.total;
    // Numbers are judged on the whole sentence's pinyin, not on one target character.
    const std::string mine = testing::Pinyin(row.text);
    const bool right = Accepts(row.expected, mine);
    numbers.frontEnd += right ? 1 : 0;
    if (!right) std::cout << "  front-end miss: " << row.text << " -> " << mine << ", expected " << row.expected << "\n";
    // espeak-ng reads the digits itself: right when its phonemes are those of a pinyin
    // line the list accepts.
    const std::string theirs = Phonemes(row.text);
    std::istringstream ways(row.expected);
    bool espeakRight = false;
    // Each accepted way is turned into phonemes by espeak-ng too. Comparing phonemes lets
    // espeak-ng's own reading of digits count as right.
    for (std::string way; std::getline(ways, way, '|');) espeakRight = espeakRight || Phonemes(way) == theirs;
    numbers.espeak += espeakRight ? 1 : 0;
  }

  std::cout << "\nMandarin accuracy, front-end and plain espeak-ng (cmn-latn-pinyin):\n";
  Print("polyphones in sentences", polyphones, polyphoneCharacters.size());
  for (const auto& [name, score] : polyphoneGroups) Print("  " + name, score, 0);
  Print("tone changes of 一 and 不", tones, 0);
  Print("numbers and symbols", numbers, 0);

  // The lists must be large enough for the percentages to mean something: at least 150 polyphone
  // cases over 80 distinct characters, and 150 number cases.
  EXPECT_GE(polyphones.total, 150u);
  EXPECT_GE(polyphoneCharacters.size(), 80u);
  EXPECT_GE(numbers.total, 150u);
  // Compares whole numbers. With 150 cases, 146 right gives 14600 ≥ 14550 and passes, while 145
  // gives 14500 and fails.
  EXPECT_GE(100 * polyphones.frontEnd, 97 * polyphones.total);
  // Every tone change of 一 and 不 must be right.
  EXPECT_EQ(tones.frontEnd, tones.total);
  EXPECT_GE(100 * numbers.frontEnd, 95 * numbers.total);
}

}  // namespace
}  // namespace lirato::service::mandarin
