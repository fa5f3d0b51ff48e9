#include "speech/wav_joining.h"

#include <algorithm>
#include <array>

namespace lirato {
namespace {

constexpr uint64_t kLargestRiffSize = 0xFFFFFFFFu;

[[nodiscard]] uint32_t ReadLittleEndian32(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

[[nodiscard]] std::array<char, 4> LittleEndian32(uint64_t value) {
  std::array<char, 4> bytes{};
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

[[nodiscard]] std::string_view View(const std::array<char, 4>& bytes) { return {bytes.data(), bytes.size()}; }

}  // namespace

std::optional<WavParts> ReadWavReply(std::string_view reply) {
  if (reply.size() < 12 || reply.substr(0, 4) != "RIFF" || reply.substr(8, 4) != "WAVE") return std::nullopt;
  std::optional<std::string_view> format;
  for (std::size_t at = 12; reply.size() - at >= 8;) {
    const std::string_view id = reply.substr(at, 4);
    const uint64_t size = ReadLittleEndian32(reply, at + 4);
    const std::size_t content = at + 8;
    if (id == "data") {
      if (!format) return std::nullopt;
      const std::size_t available = reply.size() - content;
      return WavParts{.head = reply.substr(0, content),
                      .format = *format,
                      .samples = reply.substr(content, static_cast<std::size_t>(std::min<uint64_t>(size, available)))};
    }
    // Chunks are padded to an even length.
    const uint64_t padded = size + (size & 1u);
    if (padded > reply.size() - content) return std::nullopt;
    if (id == "fmt ") format = reply.substr(content, static_cast<std::size_t>(size));
    at = content + static_cast<std::size_t>(padded);
  }
  return std::nullopt;
}

WavJoiner::Result WavJoiner::Append(OutputFile& file, std::string_view reply) {
  const std::optional<WavParts> parts = ReadWavReply(reply);
  if (!parts || (started_ && parts->format != format_)) return Result::NotJoinable;
  const int64_t headBytes = started_ ? headBytes_ : static_cast<int64_t>(parts->head.size());
  const uint64_t dataBytes = dataBytes_ + parts->samples.size();
  const uint64_t riffSize = static_cast<uint64_t>(headBytes) - 8 + dataBytes;
  if (riffSize > kLargestRiffSize) return Result::TooLarge;

  if (!file.MoveToEnd()) return Result::FileFailed;
  if (!started_) {
    const int64_t end = file.Size();
    if (end < 0) return Result::FileFailed;
    // The head goes in with the sizes of its own samples, in the same write.
    std::string head(parts->head);
    const std::size_t dataSizeField = head.size() - 4;
    // A stream's head cannot be rewritten later: it states the length readers take for
    // "unknown, read to the end".
    head.replace(4, 4, View(LittleEndian32(file.Seekable() ? riffSize : kLargestRiffSize)));
    head.replace(dataSizeField, 4, View(LittleEndian32(file.Seekable() ? dataBytes : kLargestRiffSize)));
    if (!file.Write(head + std::string(parts->samples))) return Result::FileFailed;
    started_ = true;
    format_ = std::string(parts->format);
    headAt_ = end;
    headBytes_ = headBytes;
    dataSizeAt_ = end + static_cast<int64_t>(dataSizeField);
    dataBytes_ = dataBytes;
    return Result::Joined;
  }
  // Samples first, sizes after: until the sizes are rewritten the file is the valid WAV it
  // was, with bytes after its data that readers pass over.
  const int64_t before = file.Size();
  if (before < 0 || !file.Write(parts->samples)) return Result::FileFailed;
  if (!file.Seekable()) {
    dataBytes_ = dataBytes;
    return Result::Joined;
  }
  if (!file.WriteAt(dataSizeAt_, View(LittleEndian32(dataBytes))) ||
      !file.WriteAt(headAt_ + 4, View(LittleEndian32(riffSize)))) {
    // Back to the file as it was, so that no sample of a failed chunk stays in it.
    const int error = file.error();
    file.TruncateTo(before);
    file.WriteAt(dataSizeAt_, View(LittleEndian32(dataBytes_)));
    file.WriteAt(headAt_ + 4, View(LittleEndian32(static_cast<uint64_t>(headBytes_) - 8 + dataBytes_)));
    file.KeepError(error);
    return Result::FileFailed;
  }
  dataBytes_ = dataBytes;
  return Result::Joined;
}

}  // namespace lirato
