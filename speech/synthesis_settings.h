// What a user may choose about one synthesis: speed, pitch and volume 0-9, a voice or the
// service's default one, and the output format with its wire code and file extension.
// Default-constructed settings send exactly the fields sent before any choice existed.
//
//   SynthesisSettings s;  s.speed = 9;  s.voice = Voice::EmotionalFemale;  s.format = AudioFormat::Wav;
//   SynthesisOptions options = OptionsFor(s);   // spd "9", per "4", aue "6"; the file ends ".wav"
#pragma once

#include <optional>
#include <string_view>

#include "speech/synthesize_to_file.h"
#include "text/text.h"

namespace lirato {

enum class Voice {
  StandardMale,     // 标准男, per "1"
  StandardFemale,   // 标准女, per "0"
  EmotionalMale,    // 情感男, per "3"
  EmotionalFemale,  // 情感女, per "4"
};

enum class AudioFormat {
  Mp3,     // aue "3", ".mp3"
  Pcm16k,  // aue "4", ".pcm": raw 16-bit little-endian mono at 16 kHz
  Pcm8k,   // aue "5", ".pcm": the same at 8 kHz
  Wav,     // aue "6", ".wav"
};

inline constexpr int kLowestLevel = 0;
inline constexpr int kHighestLevel = 9;
inline constexpr int kDefaultLevel = 5;

struct SynthesisSettings {
  int speed = kDefaultLevel;   // 0-9; sent as its decimal digits, whatever its value
  int pitch = kDefaultLevel;
  int volume = kDefaultLevel;
  std::optional<Voice> voice{};  // nullopt: the service's default voice, per "111"
  AudioFormat format = AudioFormat::Mp3;
  friend bool operator==(const SynthesisSettings&, const SynthesisSettings&) = default;
};

// The voice's "per" value; nullopt gives "111".
[[nodiscard]] Text VoiceCode(std::optional<Voice> voice);
// The format's "aue" value: "3", "4", "5" or "6".
[[nodiscard]] Text AudioFormatCode(AudioFormat format);
// The format whose "aue" value is code; nullopt for any other text, the empty one included.
[[nodiscard]] std::optional<AudioFormat> AudioFormatOfCode(std::string_view code);
// The file extension without its dot: "mp3", "pcm" or "wav".
[[nodiscard]] std::string_view AudioFormatExtension(AudioFormat format);

// The form fields of settings (spd, pit, vol, per, aue); every other option is left omitted.
[[nodiscard]] SynthesisOptions OptionsFor(const SynthesisSettings& settings);

}  // namespace lirato
