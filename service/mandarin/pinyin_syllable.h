// Pinyin syllables as the front-end and espeak-ng's pinyin voice write them: lower-case
// letters with ü written v, then one tone digit 1-5 (5 the neutral tone).
//
//   ToneDigitSyllable("nǚ") == "nv3";  ToneDigitSyllable("le") == "le5"
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lirato::service::mandarin {

// The tone-digit form of a syllable written with a tone mark ("yín" -> "yin2"); no mark
// gives tone 5. ASCII upper case folds to lower. nullopt when the text is empty, holds more than
// one tone mark, or anything but Latin letters, ü, ê and the tone-marked vowels (and ḿ ń ň ǹ).
[[nodiscard]] std::optional<std::string> ToneDigitSyllable(std::string_view marked);

// True for one or more of a-z followed by a single digit 1-5 and nothing else.
[[nodiscard]] bool HasToneDigitForm(std::string_view syllable);

// The syllable without its tone digit ("yin2" -> "yin"); the text itself when it has none.
[[nodiscard]] std::string_view SyllableBase(std::string_view syllable);

// The tone digit's value 1-5, or 0 when the syllable has none.
[[nodiscard]] int SyllableTone(std::string_view syllable);

}  // namespace lirato::service::mandarin
