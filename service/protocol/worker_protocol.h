// The frames between the service and its synthesis worker processes over a socket pair:
// a job frame one way; audio frames, as the reply is encoded, and one end frame the
// other; and a ready frame once a worker has loaded its voice data.
//
//   std::string frame = EncodeJobFrame(job);        // written by the service
//   std::optional<SpeechTask> job = DecodeJobFrame(frame);  // read by the worker
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "service/audio/speech_synthesis.h"

namespace lirato::service {

inline constexpr std::string_view kWorkerReady = "LSR1";
inline constexpr std::size_t kJobHeaderBytes = 16;    // "LSJ1", 8 setting bytes, text length
inline constexpr std::size_t kReplyHeaderBytes = 8;  // "LSD1" and a length, or "LSE1" and an outcome

// The whole job frame: header then the text.
[[nodiscard]] std::string EncodeJobFrame(const SpeechTask& job);
// Text length announced by a job header, or nullopt when the header is not one.
[[nodiscard]] std::optional<std::uint32_t> JobTextLength(std::string_view header);
// The job of a whole frame, or nullopt when any setting is out of range or the text
// length disagrees with the frame.
[[nodiscard]] std::optional<SpeechTask> DecodeJobFrame(std::string_view frame);

// An audio frame: header then the bytes. An empty one says the worker is still busy.
[[nodiscard]] std::string EncodeAudioFrame(std::string_view audio);
// The end frame of a job's reply.
[[nodiscard]] std::string EncodeEndFrame(SynthesisOutcomeKind outcome);
struct ReplyHeader {
  bool end = false;                 // an end frame: outcome holds the job's outcome
  SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;
  std::uint32_t audioBytes = 0;     // an audio frame: this many bytes follow
};
// The decoded header of either frame, or nullopt when it is neither.
[[nodiscard]] std::optional<ReplyHeader> DecodeReplyHeader(std::string_view header);

// Blocking I/O on a descriptor, retried on EINTR. ReadExactly is false on end of file,
// error, when the deadline (if given) passes first, or when giveUp (if given; asked at
// least every 100 ms while nothing arrives) says so; bytes read so far are lost.
// WriteAll is false on error.
bool ReadExactly(int fd, std::size_t count, std::string* out,
                 std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt,
                 const std::function<bool()>& giveUp = {});
bool WriteAll(int fd, std::string_view bytes);

}  // namespace lirato::service
