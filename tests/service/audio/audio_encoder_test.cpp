// The streaming encoder fed the way espeak-ng feeds it: chunks of uneven size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "service/audio/audio_encoder.h"

namespace lirato::service {
namespace {

// The resampler holds input back and then releases it in bursts, so some chunk's output
// fills the conversion buffer exactly with nothing left behind. That chunk must count as
// done, not as a resampler that stopped moving.
TEST(AudioEncoder, ChunksOfEverySizeAreAllTaken) {
  for (const AudioFormat format : {AudioFormat::Mp3, AudioFormat::Pcm16k, AudioFormat::Pcm8k, AudioFormat::Wav}) {
    SCOPED_TRACE(static_cast<int>(format));
    AudioEncoder encoder(format, 22050);
    ASSERT_TRUE(encoder.IsReady());
    std::vector<short> chunk;
    std::size_t total = 0;
    for (std::size_t size = 1; size <= 1200; ++size) {
      chunk.resize(size);
      for (std::size_t i = 0; i < size; ++i) {
        chunk[i] = static_cast<short>(8000 * std::sin(0.05 * static_cast<double>(total + i)));
      }
      total += size;
      ASSERT_TRUE(encoder.Add(chunk.data(), chunk.size())) << "chunk of " << size << " after " << total - size;
    }
    EXPECT_FALSE(encoder.Finish().empty());
    const double expected = static_cast<double>(total) * SampleRate(format) / 22050;
    EXPECT_NEAR(static_cast<double>(encoder.OutputSamples()), expected, 0.01 * expected);
  }
}

}  // namespace
}  // namespace lirato::service
