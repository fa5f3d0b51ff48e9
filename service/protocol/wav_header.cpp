/*
 * Builds the fixed 44-byte header field by field in little-endian order. It writes the RIFF size,
 * the 16-byte fmt chunk for 16-bit PCM, and the size of the data chunk.
 */
#include "service/protocol/wav_header.h"

#include <cstdint>
#include <limits>

namespace lirato::service {
namespace {

void PutLittleEndian(std::string* out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string WavHeader(int sampleRate, int channels, std::size_t dataBytes) {
  constexpr std::uint32_t kBitsPerSample = 16;
  // 36 + data must fit in 32 bits for the RIFF size, so the data size is capped at 2^32-1-36.
  constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max() - 36;
  const auto data = static_cast<std::uint32_t>(dataBytes > kLargest ? kLargest : dataBytes);
  const auto rate = static_cast<std::uint32_t>(sampleRate);
  const auto channelCount = static_cast<std::uint32_t>(channels);
  // Bytes per sample frame: one channel gives 2, and at 16000 Hz the byte rate below is 32000.
  const std::uint32_t blockAlign = channelCount * kBitsPerSample / 8;

  std::string header;
  header.reserve(44);
  header += "RIFF";
  // The RIFF size counts everything after its own field: 36 header bytes plus the data.
  PutLittleEndian(&header, 36 + data, 4);
  header += "WAVEfmt ";
  PutLittleEndian(&header, 16, 4);  // size of the fmt chunk
  PutLittleEndian(&header, 1, 2);   // PCM
  PutLittleEndian(&header, channelCount, 2);
  PutLittleEndian(&header, rate, 4);
  PutLittleEndian(&header, rate * blockAlign, 4);
  PutLittleEndian(&header, blockAlign, 2);
  PutLittleEndian(&header, kBitsPerSample, 2);
  header += "data";
  PutLittleEndian(&header, data, 4);
  return header;
}

}  // namespace lirato::service
