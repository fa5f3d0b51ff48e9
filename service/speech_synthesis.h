// One synthesis in the calling process: espeak-ng speaks the job's text and the samples
// stream into the reply's audio format. espeak-ng keeps process-wide state, so a process
// runs one synthesis at a time (the service runs several worker processes).
//
//   SynthesisResult result = Synthesize(job, {.maxAudioSeconds = 1800});
//   if (result.outcome == SynthesisOutcomeKind::Audio) send(result.audio);
#pragma once

#include <string>

#include "service/synthesis_request.h"

namespace lirato::service {

enum class SynthesisOutcomeKind {
  Audio,          // audio holds the reply body
  AudioTooLong,   // the speech would run past maxAudioSeconds
  Failed,         // espeak-ng or the encoder failed
};

struct SynthesisResult {
  SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;
  std::string audio;
};

struct SynthesisSettings {
  int maxAudioSeconds = 1800;
};

// Sets espeak-ng up for this process once (Mandarin data from the default location) and
// loads the Mandarin front-end's dictionary; false when either cannot be loaded.
// Synthesize calls it as well.
bool InitializeSpeechEngine();

// Reads job.text with the Mandarin front-end, speaks its pinyin with the job's voice and prosody and encodes it as job.format. A text
// that gives no sound at all (punctuation only) gives a tenth of a second of silence, so
// that every reply decodes. Not thread-safe: one call at a time per process.
[[nodiscard]] SynthesisResult Synthesize(const SynthesisJob& job, const SynthesisSettings& settings);

}  // namespace lirato::service
