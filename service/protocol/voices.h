// The voices and prosody of the speech endpoint: "per" numbers onto variants of espeak-ng's
// pinyin voice (cmn-latn-pinyin, which reads the front-end's tone-digit syllables) and of
// its English voice (for the English words), and the 0..9 scales of spd, pit and vol onto
// espeak-ng's ranges.
//
//   std::optional<Voice> voice = VoiceForPer("111");   // the pinyin voice, a female variant
//   int wpm = EspeakRate(5);                             // 190
#pragma once

#include <optional>
#include <string_view>

namespace lirato::service {

enum class Voice {
  Default,         // per 111, the client's default
  StandardFemale,  // per 0, 标准女
  StandardMale,    // per 1, 标准男
  ExpressiveMale,  // per 3, 情感男
  ExpressiveFemale // per 4, 情感女
};

// The voice for a "per" value, or nullopt for anything but "0", "1", "3", "4", "111".
[[nodiscard]] std::optional<Voice> VoiceForPer(std::string_view per);

// espeak-ng voice name with variant, such as "cmn-latn-pinyin+f2".
[[nodiscard]] const char* EspeakVoiceName(Voice voice);
// The English voice with the same variant, such as "en+f2", for the English words in a text.
[[nodiscard]] const char* EspeakEnglishVoiceName(Voice voice);

// Speaking rate in words per minute for spd 0..9. 5 gives 190: the pinyin voice reads a
// syllable per "word", and at its default 175 it says under 3.5 syllables a second, slow
// for Mandarin (about 0.27 s per character with pauses at 190).
[[nodiscard]] int EspeakRate(int speed);
// Base pitch 0..99 for pit 0..9 (5 gives espeak-ng's default 50).
[[nodiscard]] int EspeakPitch(int pitch);
// Amplitude for vol 0..9 (5 gives espeak-ng's default 100).
[[nodiscard]] int EspeakVolume(int volume);

}  // namespace lirato::service
