#include "service/mandarin/tone_changes.h"

#include <string_view>

#include "service/mandarin/pinyin_syllable.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::u32string_view kNumerals = U"零〇一二三四五六七八九十两";

bool IsChinese(const std::vector<Word>& words, std::size_t at) {
  return at < words.size() && words[at].kind == WordKind::Chinese && !words[at].syllables.empty();
}

char32_t FirstCharacter(const Word& word) { return word.text.empty() ? 0 : word.text.front(); }

char32_t LastCharacter(const Word& word) { return word.text.empty() ? 0 : word.text.back(); }

bool IsNumeral(char32_t c) { return c != 0 && kNumerals.find(c) != std::u32string_view::npos; }

// 一 read as a quantity in arithmetic or before a decimal point: 一加一, 一点五.
bool StartsArithmetic(const std::vector<Word>& words, std::size_t at) {
  if (!IsChinese(words, at)) return false;
  const std::u32string& next = words[at].text;
  for (const std::u32string_view op : {U"加", U"减", U"乘", U"除以", U"等于"}) {
    if (next.starts_with(op)) return true;
  }
  if (next.empty() || next[0] != U'点') return false;
  if (next.size() > 1) return IsNumeral(next[1]);
  return IsChinese(words, at + 1) && IsNumeral(FirstCharacter(words[at + 1]));
}

std::string YiReading(const std::vector<Word>& words, std::size_t at) {
  if (!IsChinese(words, at + 1)) return "yi1";
  if (at > 0 && IsChinese(words, at - 1)) {
    const char32_t before = LastCharacter(words[at - 1]);
    if (IsNumeral(before) || before == U'第' || before == U'百' || before == U'千' || before == U'万' ||
        before == U'亿') {
      return "yi1";
    }
    if (words[at - 1].text == words[at + 1].text && words[at - 1].syllables.size() == 1) return "yi5";
  }
  if (IsNumeral(FirstCharacter(words[at + 1])) || StartsArithmetic(words, at + 1)) return "yi1";
  const int next = SyllableTone(words[at + 1].syllables.front());
  return next == 4 || next == 5 ? "yi2" : "yi4";
}

std::string BuReading(const std::vector<Word>& words, std::size_t at) {
  if (!IsChinese(words, at + 1)) return "bu4";
  if (at > 0 && IsChinese(words, at - 1) && words[at - 1].text == words[at + 1].text) return "bu5";
  return SyllableTone(words[at + 1].syllables.front()) == 4 ? "bu2" : "bu4";
}

// A word that starts with 一点 and goes on with a numeral, in itself or in the next word.
bool IsDecimal(const std::vector<Word>& words, std::size_t at) {
  const std::u32string& points = words[at].text;
  if (points.size() > 2) return IsNumeral(points[2]);
  return IsChinese(words, at + 1) && IsNumeral(FirstCharacter(words[at + 1]));
}

bool IsAllNumerals(std::u32string_view points) {
  if (points.empty()) return false;
  for (const char32_t c : points) {
    if (!IsNumeral(c)) return false;
  }
  return true;
}

// True when the character before the last one of words[at] (in it, or at the end of the
// word before) is a numeral: the 点 of 二点四, the 比 of 二比.
bool NumeralBeforeLastCharacter(const std::vector<Word>& words, std::size_t at) {
  const std::u32string& points = words[at].text;
  if (points.size() > 1) return IsNumeral(points[points.size() - 2]);
  return at >= 1 && IsChinese(words, at - 1) && IsNumeral(LastCharacter(words[at - 1]));
}

// True when the 一 that opens words[at] is followed, in the word or the next, by 百, 千, 万
// or 亿: the start of an amount (比一百零八), which changes its tone.
bool OpensAnAmount(const std::vector<Word>& words, std::size_t at) {
  const std::u32string& word = words[at].text;
  const char32_t next = word.size() > 1 ? word[1] : IsChinese(words, at + 1) ? FirstCharacter(words[at + 1]) : 0;
  return next == U'百' || next == U'千' || next == U'万' || next == U'亿';
}

// 一 that the numbers stage wrote for a digit, where a dictionary word that starts with it
// (一年, 一日, 一倍) would give the tone of an amount: the last digit of a number (二零二一年),
// the day of a month (十月一日), a decimal or version after 点 (一点一倍, 二点四点一版; not
// the quarter of 三点一刻), and either side of the 比 of a score (一比一平).
bool IsDigitOfANumber(const std::vector<Word>& words, std::size_t at) {
  const std::u32string& word = words[at].text;
  const std::u32string next = IsChinese(words, at + 1) ? words[at + 1].text : std::u32string();
  // 一比 opens a score when a numeral follows the 比.
  if (word.size() >= 2 && word[1] == U'比') {
    const char32_t after = word.size() > 2 ? word[2] : next.empty() ? 0 : next[0];
    if (IsNumeral(after)) return true;
  }
  if (word == U"一" && next == U"比" && IsChinese(words, at + 2) && IsNumeral(FirstCharacter(words[at + 2]))) {
    return true;
  }
  if (at == 0 || !IsChinese(words, at - 1)) return false;
  const Word& before = words[at - 1];
  if (IsAllNumerals(before.text) || before.text == U"第") return true;
  const char32_t last = LastCharacter(before);
  if (last == U'月') {
    const char32_t day = word.size() > 1 ? word[1] : (next.empty() ? 0 : next[0]);
    return day == U'日' || day == U'号';
  }
  if (last == U'点') {
    const bool quarter = (word.size() > 1 && word[1] == U'刻') || (word.size() == 1 && !next.empty() && next[0] == U'刻');
    return NumeralBeforeLastCharacter(words, at - 1) && !quarter;
  }
  return last == U'比' && NumeralBeforeLastCharacter(words, at - 1) && !OpensAnAmount(words, at);
}

}  // namespace

std::vector<Word> ApplyToneChanges(std::vector<Word> words) {
  // Each change looks at the next word's dictionary tone, which no change alters (一 and
  // 不 never precede each other in a way that would matter: 一不 is not a tone context).
  for (std::size_t at = 0; at < words.size(); ++at) {
    Word& word = words[at];
    if (word.kind != WordKind::Chinese || word.syllables.empty()) continue;
    if (word.text.starts_with(U"一") && IsDigitOfANumber(words, at)) {
      word.syllables.front() = "yi1";
    } else if (word.text == U"一") {
      word.syllables = {YiReading(words, at)};
    } else if (word.text == U"不") {
      word.syllables = {BuReading(words, at)};
    } else if (word.text.starts_with(U"一点") && IsDecimal(words, at)) {
      word.syllables.front() = "yi1";  // 一点五: a decimal, not 一点 "a little"
    } else if (word.text.starts_with(U"不") && at > 0 && IsChinese(words, at - 1) && word.syllables.size() >= 2 &&
               word.text.size() >= 2 && word.text[1] == LastCharacter(words[at - 1]) &&
               words[at - 1].text.size() == 1) {
      word.syllables.front() = "bu5";
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
