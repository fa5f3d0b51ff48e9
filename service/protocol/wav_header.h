// The 44-byte RIFF WAVE header in front of 16-bit PCM.
//
//   std::string wav = WavHeader(16000, 1, pcm.size()) + pcm;
#pragma once

#include <cstddef>
#include <string>

namespace lirato::service {

// Header of a canonical PCM WAVE file (format 1, 16 bits per sample) whose data chunk
// holds dataBytes bytes; sizes above what RIFF can state are clamped to its 32-bit limit.
[[nodiscard]] std::string WavHeader(int sampleRate, int channels, std::size_t dataBytes);

}  // namespace lirato::service
