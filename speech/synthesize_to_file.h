// SynthesizeToFile: one text to one audio file through the speech endpoint. Texts of
// 2000 bytes or more are cut at "。" into chunks sent one after another, and the audio
// replies are appended to the file in text order. Only audio is ever written: a reply is
// audio when its status is 2xx and its Content-Type is neither JSON nor text. MP3 and PCM
// replies join as they come; with audioFormat "6" (WAV) the file keeps the first reply's
// header and its sizes are set after each chunk (WavJoiner), and a reply that is no WAV
// is a failed chunk.
//
//   OutputFile file = OutputFile::Reserve(folder, LocalDateTimeNow());
//   SynthesisOutcome outcome = SynthesizeToFile(file, text);
//   if (!outcome.succeeded()) show(DescribeOutcome(outcome));
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "speech/output_file.h"
#include "speech/synthesis_outcome.h"
#include "text/text.h"

namespace lirato {

struct SynthesisOptions {
  // Form fields; an omitted one takes its default, a given one (even empty) is sent as it is.
  std::optional<Text> speed;             // spd, default "5"
  std::optional<Text> pitch;             // pit, default "5"
  std::optional<Text> volume;            // vol, default "5"
  std::optional<Text> voice;             // per, default "111"
  std::optional<Text> clientIdentifier;  // cuid, default "torvy"
  std::optional<Text> audioFormat;       // aue, default "3"
  // Endpoints; omitted: the hosts compiled into this build.
  std::optional<Text> tokenHost;
  std::optional<Text> speechHost;
  // Chunked path: called on the calling thread after each chunk's request, failed or not,
  // with (chunks sent, total chunks); the total is known before the first request.
  std::function<void(int32_t sent, int32_t total)> progress;
};

// Host, or host:port, of the speech endpoint (plain http) compiled into this build.
[[nodiscard]] Text DefaultSpeechHost();

// The number of requests a job for text sends: 1 below 2000 bytes, else the chunks it is
// cut into (an empty text is one request).
[[nodiscard]] int32_t ChunkCount(const Text& text);

// Stopping: a quit request posted to the calling thread's message queue (PostQuitToThread)
// ends the job as Cancelled at its next step, pause or transfer poll; nothing more is sent,
// and the audio of whole chunks already written stays in the file. The request stays queued.

// Synthesises text into file, which the caller has opened (OutputFile::Reserve), and leaves
// it open: keeping or removing it is the caller's choice. Never changes the caller's text.
// Only whole audio replies are written, appended at the end of the file; a chunk whose
// write fails is cut off again, never left half-written.
SynthesisOutcome SynthesizeToFile(OutputFile& file, const Text& text, const SynthesisOptions& options = {});

// The same into outputPath (GBK, like every Text; the file system sees its UTF-8 form).
// Below 2000 bytes the file is written only once audio has arrived, so a failed job leaves
// an existing file alone and creates none. From 2000 bytes on the file is created or
// truncated before the first request and removed again when no chunk reached it.
SynthesisOutcome SynthesizeToFile(const Text& outputPath, const Text& text, const SynthesisOptions& options = {});

}  // namespace lirato
