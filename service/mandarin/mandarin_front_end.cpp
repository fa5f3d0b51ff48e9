/*
 * Runs the Mandarin pipeline over request text and flattens the resulting words into one pinyin
 * line. Read decodes the bytes once, then nests six stages, each taking the previous stage's
 * output.
 */
#include "service/mandarin/mandarin_front_end.h"

#include "service/mandarin/context_rules.h"
#include "service/mandarin/normalize_text.h"
#include "service/mandarin/numbers_as_chinese.h"
#include "service/mandarin/segment_words.h"
#include "service/mandarin/surname_readings.h"
#include "service/mandarin/tone_changes.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {

// The innermost call runs first; only SegmentWords and ReadSurnames consult the dictionary.
std::vector<Word> MandarinFrontEnd::Read(std::string_view text) const {
  // The one decoding of the text: the stages pass code points, and only PinyinLine and
  // SpokenPieces encode again.
  return ApplyToneChanges(
      ApplyContextRules(ReadSurnames(SegmentWords(ReadNumbersAndSymbols(NormalizeText(DecodeUtf8(text))), dictionary_), dictionary_)));
}

// Latin words are lower-cased one character at a time and Chinese words add each syllable, while
// all other kinds add nothing. Since add puts a space only before a piece, skipped words leave no
// extra spaces.
std::string PinyinLine(const std::vector<Word>& words) {
  std::string line;
  const auto add = [&line](std::string_view piece) {
    if (!line.empty()) line.push_back(' ');
    line += piece;
  };
  for (const Word& word : words) {
    if (word.kind == WordKind::Latin) {
      std::string lower;
      for (const char32_t c : word.text) lower.push_back(LowerLatin(c));
      add(lower);
    }
    if (word.kind != WordKind::Chinese) continue;
    for (const std::string& syllable : word.syllables) add(syllable);
  }
  return line;
}

}  // namespace lirato::service::mandarin
