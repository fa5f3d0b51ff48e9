// The audio formats of the speech endpoint's "aue" field and their reply content types.
//
//   AudioFormatForAue("3") == AudioFormat::Mp3;  ContentType(AudioFormat::Mp3) == "audio/mpeg"
#pragma once

#include <optional>
#include <string_view>

namespace lirato::service {

enum class AudioFormat {
  Mp3 = 3,      // MPEG-2 Layer III, 16 kHz mono, constant bit rate, no information frame
  Pcm16k = 4,   // raw 16-bit little-endian mono PCM at 16000 Hz
  Pcm8k = 5,    // the same at 8000 Hz
  Wav = 6,      // RIFF WAVE holding 16-bit mono PCM at 16000 Hz
};

// The format for an "aue" value, or nullopt for anything but "3" to "6".
[[nodiscard]] std::optional<AudioFormat> AudioFormatForAue(std::string_view aue);

// Sample rate of the format's audio in Hz.
[[nodiscard]] int SampleRate(AudioFormat format);

// Content-Type of a reply carrying the format: the registered types (audio/mpeg, RFC 2586
// audio/L16 with its rate, audio/wav).
[[nodiscard]] std::string_view ContentType(AudioFormat format);

}  // namespace lirato::service
