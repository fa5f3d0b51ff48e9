// Decoding service audio with the Debian command-line tools (mpg123 for MP3, sox for
// raw PCM and WAV), to check that a reply is real audio of the expected rate.
//
//   DecodedAudio audio = DecodeAudio(reply.body, "3");
//   EXPECT_TRUE(audio.decoded); EXPECT_EQ(audio.sampleRate, 16000);
#pragma once

#include <string>

namespace lirato::testing {

struct DecodedAudio {
  bool decoded = false;     // the decoder read it and reported no damage
  int sampleRate = 0;
  double seconds = 0;
  std::string diagnostics;  // the decoder's complaints, for failure messages
};

// aue "3" MP3, "4" raw 16 kHz PCM, "5" raw 8 kHz PCM, "6" WAV.
[[nodiscard]] DecodedAudio DecodeAudio(const std::string& bytes, const std::string& aue);

}  // namespace lirato::testing
