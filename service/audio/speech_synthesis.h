// One synthesis in the calling process: espeak-ng speaks the job's text and its samples
// go to an encoder thread, which resamples and encodes them into the reply's format and
// hands the bytes on as they come, so that synthesis and encoding overlap. espeak-ng keeps
// process-wide state, so a process runs one synthesis at a time (the service runs several
// worker processes).
//
//   auto outcome = Synthesize(job, {.maxAudioSeconds = 1800}, [&](std::string_view bytes) {
//     return send(bytes);   // false stops the synthesis
//   });
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "service/protocol/synthesis_request.h"

namespace lirato::service {

enum class SynthesisOutcomeKind {
  Audio,          // the reply body is whole
  AudioTooLong,   // the speech would run past maxAudioSeconds
  Failed,         // espeak-ng or the encoder failed, or the sink asked to stop
};

struct SynthesisResult {
  SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;
  std::string audio;
};

struct SynthesisSettings {
  int maxAudioSeconds = 1800;
  // Longer texts are spoken in pieces cut at sentence ends or clause marks.
  std::size_t maxPieceBytes = 1024;
  // When set, espeak-ng writes the phonemes it speaks here, a line per clause, in its
  // ASCII phoneme names (as `espeak-ng -x` prints them).
  std::FILE* phonemeTrace = nullptr;
};

// Receives reply bytes in order, and no bytes now and then as a sign of progress; false
// stops the synthesis.
using AudioSink = std::function<bool(std::string_view bytes)>;

// Sets espeak-ng up for this process once (Mandarin data from the default location) and
// loads the Mandarin front-end's dictionary; false when either cannot be loaded.
// Synthesize calls it as well.
bool InitializeSpeechEngine();

// Reads job.text with the Mandarin front-end and speaks its pieces with the job's variant
// and prosody: Mandarin in the pinyin voice, English words in the English voice, joined
// without a click or a gap (long texts in pieces cut at full stops and commas); hands the reply body,
// encoded as job.format, to sink in batches of some kilobytes as it is produced: on the
// encoder thread, then once more on the caller's. WAV comes whole at the end, as its
// header carries the length. A text that gives no sound at all (punctuation only) gives
// a tenth of a second of silence, so that every reply decodes. Bytes already handed on
// stay valid only when the outcome is Audio. Not thread-safe: one call at a time per
// process.
[[nodiscard]] SynthesisOutcomeKind Synthesize(const SpeechTask& job, const SynthesisSettings& settings,
                                              const AudioSink& sink);

// The same, collected into one reply body (empty unless the outcome is Audio).
[[nodiscard]] SynthesisResult Synthesize(const SpeechTask& job, const SynthesisSettings& settings);

}  // namespace lirato::service
