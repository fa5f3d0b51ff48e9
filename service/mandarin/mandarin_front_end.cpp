#include "service/mandarin/mandarin_front_end.h"

#include "service/mandarin/context_rules.h"
#include "service/mandarin/normalize_text.h"
#include "service/mandarin/numbers_as_chinese.h"
#include "service/mandarin/segment_words.h"
#include "service/mandarin/surname_readings.h"
#include "service/mandarin/tone_changes.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {

std::vector<Word> MandarinFrontEnd::Read(std::string_view text) const {
  // The one decoding of the text: the stages pass code points, and only PinyinLine and
  // EspeakPinyinText encode again.
  return ApplyToneChanges(
      ApplyContextRules(ReadSurnames(SegmentWords(ReadNumbersAndSymbols(NormalizeText(DecodeUtf8(text))), dictionary_), dictionary_)));
}

std::string PinyinLine(const std::vector<Word>& words) {
  std::string line;
  const auto add = [&line](std::string_view piece) {
    if (!line.empty()) line.push_back(' ');
    line += piece;
  };
  for (const Word& word : words) {
    if (word.kind == WordKind::Latin) add(EncodeUtf8(word.text));
    if (word.kind != WordKind::Chinese) continue;
    for (const std::string& syllable : word.syllables) add(syllable);
  }
  return line;
}

std::string EspeakPinyinText(const std::vector<Word>& words) {
  std::string text;
  const auto add = [&text](std::string_view piece) {
    if (!text.empty() && text.back() != ' ') text.push_back(' ');
    text += piece;
  };
  for (const Word& word : words) {
    switch (word.kind) {
      case WordKind::Chinese:
        for (const std::string& syllable : word.syllables) add(syllable);
        break;
      case WordKind::Latin:
        // Capital letters one by one: the voice says its Mandarin letter names, and never
        // reads a Latin word that happens to spell pinyin (she, man) as Chinese.
        for (const char32_t letter : word.text) add(std::string(1, static_cast<char>(letter - U'a' + U'A')));
        break;
      case WordKind::Pause:
      case WordKind::Stop:
        if (!text.empty() && text.back() != ',' && text.back() != '.') {
          text.push_back(word.kind == WordKind::Stop ? '.' : ',');
        }
        break;
    }
  }
  return text;
}

}  // namespace lirato::service::mandarin
