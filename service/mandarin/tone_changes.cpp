#include "service/mandarin/tone_changes.h"

#include <string_view>

#include "service/mandarin/pinyin_syllable.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::u32string_view kNumerals = U"零〇一二三四五六七八九十两";

bool IsChinese(const std::vector<Word>& words, std::size_t at) {
  return at < words.size() && words[at].kind == WordKind::Chinese && !words[at].syllables.empty();
}

char32_t FirstCharacter(const Word& word) {
  const std::u32string points = DecodeUtf8(word.text.substr(0, 4));
  return points.empty() ? 0 : points.front();
}

char32_t LastCharacter(const Word& word) {
  const std::u32string points = DecodeUtf8(word.text);
  return points.empty() ? 0 : points.back();
}

bool IsNumeral(char32_t c) { return c != 0 && kNumerals.find(c) != std::u32string_view::npos; }

// 一 read as a quantity in arithmetic or before a decimal point: 一加一, 一点五.
bool StartsArithmetic(const std::vector<Word>& words, std::size_t at) {
  if (!IsChinese(words, at)) return false;
  const std::u32string next = DecodeUtf8(words[at].text);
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
  const std::u32string points = DecodeUtf8(words[at].text);
  if (points.size() > 2) return IsNumeral(points[2]);
  return IsChinese(words, at + 1) && IsNumeral(FirstCharacter(words[at + 1]));
}

}  // namespace

std::vector<Word> ApplyToneChanges(std::vector<Word> words) {
  // Each change looks at the next word's dictionary tone, which no change alters (一 and
  // 不 never precede each other in a way that would matter: 一不 is not a tone context).
  for (std::size_t at = 0; at < words.size(); ++at) {
    Word& word = words[at];
    if (word.kind != WordKind::Chinese || word.syllables.empty()) continue;
    if (word.text == "一") {
      word.syllables = {YiReading(words, at)};
    } else if (word.text == "不") {
      word.syllables = {BuReading(words, at)};
    } else if (word.text.starts_with("一点") && IsDecimal(words, at)) {
      word.syllables.front() = "yi1";  // 一点五: a decimal, not 一点 "a little"
    } else if (word.text.starts_with("不") && at > 0 && IsChinese(words, at - 1) && word.syllables.size() >= 2 &&
               DecodeUtf8(word.text).at(1) == LastCharacter(words[at - 1]) &&
               CountCodePoints(words[at - 1].text) == 1) {
      word.syllables.front() = "bu5";
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
