// The frames between the service and its synthesis worker processes over a socket pair:
// a job frame one way, a result frame the other, and a ready frame once a worker has
// loaded its voice data.
//
//   std::string frame = EncodeJobFrame(job);        // written by the service
//   std::optional<SynthesisJob> job = DecodeJobFrame(frame);  // read by the worker
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "service/speech_synthesis.h"

namespace lirato::service {

inline constexpr std::string_view kWorkerReady = "LSR1";
inline constexpr std::size_t kJobHeaderBytes = 16;    // "LSJ1", 8 setting bytes, text length
inline constexpr std::size_t kResultHeaderBytes = 12;  // "LSA1", outcome, audio length

// The whole job frame: header then the text.
[[nodiscard]] std::string EncodeJobFrame(const SynthesisJob& job);
// Text length announced by a job header, or nullopt when the header is not one.
[[nodiscard]] std::optional<std::uint32_t> JobTextLength(std::string_view header);
// The job of a whole frame, or nullopt when any setting is out of range or the text
// length disagrees with the frame.
[[nodiscard]] std::optional<SynthesisJob> DecodeJobFrame(std::string_view frame);

// Result header; the audio bytes follow it.
[[nodiscard]] std::string EncodeResultHeader(SynthesisOutcomeKind outcome, std::size_t audioBytes);
struct ResultHeader {
  SynthesisOutcomeKind outcome;
  std::uint32_t audioBytes;
};
// The decoded header, or nullopt when it is not one.
[[nodiscard]] std::optional<ResultHeader> DecodeResultHeader(std::string_view header);

// Blocking I/O on a descriptor, retried on EINTR. ReadExactly is false on end of file,
// error or when the deadline (if given) passes first (bytes read so far are lost);
// WriteAll is false on error.
bool ReadExactly(int fd, std::size_t count, std::string* out,
                 std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
bool WriteAll(int fd, std::string_view bytes);

}  // namespace lirato::service
