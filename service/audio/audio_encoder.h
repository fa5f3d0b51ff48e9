// Streaming conversion of synthesised 16-bit mono PCM into a reply format: resampling
// (libsoxr) to the format's rate, then MP3 (LAME), raw PCM or WAV.
//
//   AudioEncoder encoder(AudioFormat::Mp3, 22050);
//   encoder.Add(samples, count);  ...  std::string mp3 = encoder.Finish();
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "service/protocol/audio_format.h"

namespace lirato::service {

class AudioEncoder {
 public:
  // Fails (IsReady() false) only when the resampler or encoder cannot be set up.
  AudioEncoder(AudioFormat format, int inputRate);
  ~AudioEncoder();
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  [[nodiscard]] bool IsReady() const;

  // Appends count samples at the input rate; false after a failure.
  bool Add(const short* samples, std::size_t count);

  // The reply bytes encoded since the last call, so that they can go out as they come.
  // Always empty for WAV, whose header carries the length: Finish gives it whole.
  [[nodiscard]] std::string TakeOutput();

  // Flushes the resampler and encoder and gives the rest of the reply body (all of it
  // when TakeOutput was never called); empty after a failure.
  [[nodiscard]] std::string Finish();

  // Samples at the output rate produced so far.
  [[nodiscard]] std::size_t OutputSamples() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lirato::service
