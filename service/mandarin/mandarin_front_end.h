// The Mandarin front-end: the chain of stages from request text to the words that are
// spoken (SpokenPieces cuts them into pieces for the voices), and the line that
// `lirato-speech-service --pinyin` prints for them.
//
//   MandarinFrontEnd frontEnd(dictionary);
//   std::vector<Word> words = frontEnd.Read("我去银行取了3.5万元");
//   PinyinLine(words) == "wo3 qu4 yin2 hang2 qu3 le5 san1 dian3 wu3 wan4 yuan2"
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

class MandarinFrontEnd {
 public:
  // Keeps a reference: the dictionary must outlive the front-end.
  explicit MandarinFrontEnd(const PinyinDictionary& dictionary) : dictionary_(dictionary) {}

  // NormalizeText, ReadNumbersAndSymbols, SegmentWords, ReadSurnames, ApplyContextRules
  // and ApplyToneChanges, in this order. Any bytes are accepted (malformed UTF-8 reads as a
  // pause); time is linear in the text's length.
  [[nodiscard]] std::vector<Word> Read(std::string_view text) const;

  [[nodiscard]] const PinyinDictionary& Dictionary() const { return dictionary_; }

 private:
  const PinyinDictionary& dictionary_;
};

// The syllables and Latin words (in lower case), separated by single spaces; pauses left out.
[[nodiscard]] std::string PinyinLine(const std::vector<Word>& words);

}  // namespace lirato::service::mandarin
