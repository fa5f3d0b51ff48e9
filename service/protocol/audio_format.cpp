/*
 * Maps the endpoint's aue codes "3" to "6" onto AudioFormat and gives each format's sample rate
 * and reply Content-Type.
 */
#include "service/protocol/audio_format.h"

namespace lirato::service {

std::optional<AudioFormat> AudioFormatForAue(std::string_view aue) {
  if (aue == "3") return AudioFormat::Mp3;
  if (aue == "4") return AudioFormat::Pcm16k;
  if (aue == "5") return AudioFormat::Pcm8k;
  if (aue == "6") return AudioFormat::Wav;
  return std::nullopt;
}

// Only Pcm8k is 8000 Hz; Mp3, Pcm16k and Wav are all 16000.
int SampleRate(AudioFormat format) { return format == AudioFormat::Pcm8k ? 8000 : 16000; }

std::string_view ContentType(AudioFormat format) {
  switch (format) {
    case AudioFormat::Mp3: return "audio/mpeg";
    case AudioFormat::Pcm16k: return "audio/L16;rate=16000";
    case AudioFormat::Pcm8k: return "audio/L16;rate=8000";
    case AudioFormat::Wav: return "audio/wav";
  }
  // Reached only for a value outside the four enumerators.
  return "application/octet-stream";
}

}  // namespace lirato::service
