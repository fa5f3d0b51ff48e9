/*
 * Runs the worker's side of the pool protocol: it loads the engine, sends the ready frame, then
 * for each job header and text writes a result header followed by the audio. It returns 0 when the
 * pool closes the socket and 1 on any malformed frame or I/O failure.
 */
#include "service/synthesis_worker.h"

#include <string>

#include "service/worker_protocol.h"

namespace lirato::service {
namespace {

// Far above any text the service lets through; guards against a garbled frame.
constexpr std::uint32_t kLargestFrameText = 16u * 1024 * 1024;

}  // namespace

int RunSynthesisWorker(int fd, const SynthesisSettings& settings) {
  if (!InitializeSpeechEngine()) return 1;
  if (!WriteAll(fd, kWorkerReady)) return 1;
  std::string header;
  std::string text;
  // Has no deadline: it waits as long as it takes for the pool to send a job or close the socket.
  while (ReadExactly(fd, kJobHeaderBytes, &header)) {
    const auto length = JobTextLength(header);
    if (!length || *length > kLargestFrameText) return 1;
    if (!ReadExactly(fd, *length, &text)) return 1;
    const auto job = DecodeJobFrame(header + text);
    SynthesisResult result;
    // A frame that does not decode still gets a reply, Failed with no audio, so requests and
    // replies stay paired.
    if (job) result = Synthesize(*job, settings);
    if (!WriteAll(fd, EncodeResultHeader(result.outcome, result.audio.size())) ||
        !WriteAll(fd, result.audio)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace lirato::service
