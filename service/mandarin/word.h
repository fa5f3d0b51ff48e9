// What the word stages of the Mandarin front-end pass along: a word, a Latin word or a
// pause, with the syllables the word is read as. The text is code points, as the front-end
// decodes its input once and encodes only what it gives out.
//
//   Word{WordKind::Chinese, U"银行", {"yin2", "hang2"}}
#pragma once

#include <string>
#include <vector>

#include "service/mandarin/part_of_speech.h"

namespace lirato::service::mandarin {

enum class WordKind {
  Chinese,  // ideographs; one tone-digit syllable per character
  Latin,    // ASCII letters as written, apostrophes between them (don't); no syllables
  Pause,    // a short pause: a comma, a character with no reading
  Stop,     // the end of a sentence
};

struct Word {
  WordKind kind = WordKind::Chinese;
  std::u32string text;
  std::vector<std::string> syllables;
  PartOfSpeech tag = PartOfSpeech::Unknown;  // from the dictionary; Unknown for other kinds

  friend bool operator==(const Word&, const Word&) = default;
};

// A character of a Latin word (ASCII) as a char, capitals lowered.
[[nodiscard]] inline char LowerLatin(char32_t c) {
  return static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
}

}  // namespace lirato::service::mandarin
