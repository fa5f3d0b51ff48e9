// What the front-end hands to synthesis: the words cut into pieces by language, each piece
// the text for one espeak-ng voice. Mandarin pieces go to the pinyin voice, English pieces
// (the Latin words) to the English voice.
//
//   SpokenPieces(frontEnd.Read("我用iPhone拍照。"))
//     == {{Mandarin, "wo3 yong4"}, {English, "iPhone"}, {Mandarin, "pai1 zhao4."}}
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

enum class SpokenLanguage { Mandarin, English };

struct SpokenPiece {
  SpokenLanguage language = SpokenLanguage::Mandarin;
  std::string text;
  friend bool operator==(const SpokenPiece&, const SpokenPiece&) = default;
};

// Consecutive Chinese words make a Mandarin piece: tone-digit syllables separated by
// spaces (a-z, 1-5, space). Consecutive Latin words make an English piece: each word as
// written, but an acronym (IsAcronym) as its letters in lower case joined by "." ("c.p.u"),
// which espeak-ng's English voice says as letter names. A pause gives "," and a stop "."
// at the end of the piece before it (a stop wins over a pause; none opens the first piece).
// Mandarin pieces hold only a-z, 1-5, space, "," and "."; English pieces only letters, "'"
// between letters, space, "," and ".". No piece is empty; no words give no pieces.
[[nodiscard]] std::vector<SpokenPiece> SpokenPieces(const std::vector<Word>& words);

// True when a Latin word is said as its letters: one to five capitals (CPU, USB, D, MU),
// except a lone "A" or "I" followed by another Latin word, which is the English word (A
// cat, I see). Words in mixed or lower case (iPhone, Python, app) and longer ones are read
// as words.
[[nodiscard]] bool IsAcronym(const std::vector<Word>& words, std::size_t at);

}  // namespace lirato::service::mandarin
