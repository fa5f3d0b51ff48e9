#include "service/audio/synthesis_worker.h"

#include <chrono>
#include <string>

#include "service/protocol/worker_protocol.h"

namespace lirato::service {
namespace {

// Far above any text the service lets through; guards against a garbled frame.
constexpr std::uint32_t kLargestFrameText = 16u * 1024 * 1024;
// A WAV reply comes whole at the end; meanwhile an empty frame now and then tells the
// service that the worker is alive.
constexpr auto kAliveEvery = std::chrono::seconds(1);

}  // namespace

int RunSynthesisWorker(int fd, const SynthesisSettings& settings) {
  if (!InitializeSpeechEngine()) return 1;
  if (!WriteAll(fd, kWorkerReady)) return 1;
  std::string header;
  std::string text;
  while (ReadExactly(fd, kJobHeaderBytes, &header)) {
    const auto length = JobTextLength(header);
    if (!length || *length > kLargestFrameText) return 1;
    if (!ReadExactly(fd, *length, &text)) return 1;
    const auto job = DecodeJobFrame(header + text);
    // The service reads as its client does; a write that blocks holds the synthesis back.
    bool connected = true;
    auto lastSent = std::chrono::steady_clock::now();
    const auto sink = [&](std::string_view audio) {
      connected = WriteAll(fd, EncodeAudioFrame(audio));
      lastSent = std::chrono::steady_clock::now();
      return connected;
    };
    SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;
    if (job) {
      outcome = Synthesize(*job, settings, [&](std::string_view audio) {
        if (!audio.empty() || std::chrono::steady_clock::now() - lastSent >= kAliveEvery) return sink(audio);
        return true;
      });
    }
    if (!connected || !WriteAll(fd, EncodeEndFrame(outcome))) return 1;
  }
  return 0;
}

}  // namespace lirato::service
