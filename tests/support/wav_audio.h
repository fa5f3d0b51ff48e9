// WAV bytes for tests: a 16-bit mono file of a given number of samples, as the speech
// service sends it, and `sox --i` to read a file back as a player would.
//
//   std::string reply = WavBytes(1600, 16000);        // 0.1 s
//   EXPECT_DOUBLE_EQ(SoxDuration(path), 0.1);
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/support/command_output.h"

namespace lirato::testing {

inline std::string LittleEndianBytes(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

// samples of 16-bit mono PCM at rate (a rising ramp), with a canonical 44-byte header;
// extra is a chunk placed between "fmt " and "data" (for instance a LIST chunk), whole.
inline std::string WavBytes(uint32_t samples, uint32_t rate = 16000, const std::string& extra = {}) {
  std::string data;
  for (uint32_t i = 0; i < samples; ++i) data += LittleEndianBytes(i & 0x7FFF, 2);
  std::string fmt = LittleEndianBytes(1, 2) + LittleEndianBytes(1, 2) + LittleEndianBytes(rate, 4) +
                    LittleEndianBytes(rate * 2, 4) + LittleEndianBytes(2, 2) + LittleEndianBytes(16, 2);
  std::string body = "WAVE" + std::string("fmt ") + LittleEndianBytes(16, 4) + fmt + extra + "data" +
                     LittleEndianBytes(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + LittleEndianBytes(static_cast<uint32_t>(body.size()), 4) + body;
}

// `sox --i -D path`: the duration in seconds a player reads; -1 when sox cannot read the file.
inline double SoxDuration(const std::string& path) {
  const CommandOutput run = RunCommand("sox --i -D '" + path + "'");
  if (run.exitStatus != 0) return -1;
  return std::strtod(run.output.c_str(), nullptr);
}

}  // namespace lirato::testing
