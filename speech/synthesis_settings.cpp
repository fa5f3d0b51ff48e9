/*
 * Maps user settings to the speech form's wire values: voice and format codes, the format's file
 * extension, and the reverse lookup from an aue code. OptionsFor joins them with the three levels
 * into the options a request sends.
 */
#include "speech/synthesis_settings.h"

#include <string>

namespace lirato {

Text VoiceCode(std::optional<Voice> voice) {
  if (!voice) return Text("111");
  switch (*voice) {
    case Voice::StandardMale:
      return Text("1");
    case Voice::StandardFemale:
      return Text("0");
    case Voice::EmotionalMale:
      return Text("3");
    case Voice::EmotionalFemale:
      return Text("4");
  }
  // Reached only for a value outside the enum; falls back to the default voice code.
  return Text("111");
}

Text AudioFormatCode(AudioFormat format) {
  switch (format) {
    case AudioFormat::Mp3:
      return Text("3");
    case AudioFormat::Pcm16k:
      return Text("4");
    case AudioFormat::Pcm8k:
      return Text("5");
    case AudioFormat::Wav:
      return Text("6");
  }
  return Text("3");
}

// Searches by rebuilding each code, so it stays in step with AudioFormatCode; "3" gives Mp3.
std::optional<AudioFormat> AudioFormatOfCode(std::string_view code) {
  for (const AudioFormat format : {AudioFormat::Mp3, AudioFormat::Pcm16k, AudioFormat::Pcm8k, AudioFormat::Wav}) {
    if (AudioFormatCode(format).view() == code) return format;
  }
  return std::nullopt;
}

std::string_view AudioFormatExtension(AudioFormat format) {
  switch (format) {
    case AudioFormat::Mp3:
      return "mp3";
    case AudioFormat::Pcm16k:
    // Both PCM rates share one extension, so the file name does not tell them apart.
    case AudioFormat::Pcm8k:
      return "pcm";
    case AudioFormat::Wav:
      return "wav";
  }
  return "mp3";
}

SynthesisOptions OptionsFor(const SynthesisSettings& settings) {
  SynthesisOptions options;
  options.speed = Text(std::to_string(settings.speed));
  options.pitch = Text(std::to_string(settings.pitch));
  options.volume = Text(std::to_string(settings.volume));
  options.voice = VoiceCode(settings.voice);
  options.audioFormat = AudioFormatCode(settings.format);
  return options;
}

}  // namespace lirato
