// SynthesizeToFile: one text to one audio file through the speech endpoint. Texts of
// 2000 bytes or more are cut at "。" into chunks sent one after another, and the audio
// replies are appended to the file in text order. Only audio is ever written: a reply is
// audio when its status is 2xx and its Content-Type is neither JSON nor text.
//
//   SynthesisOutcome outcome = SynthesizeToFile(path, text);
//   if (!outcome.succeeded()) show(DescribeOutcome(outcome));
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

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
  // Polled between steps, during the pauses and during transfers; true stops the job as
  // Cancelled, sends nothing more and removes the file the job had started to write.
  std::function<bool()> cancelled;
};

enum class SynthesisStatus {
  Succeeded,
  NoToken,             // no token could be read, and the requests sent without one failed
  ServiceUnreachable,  // the speech endpoint could not be reached or sent nothing
  ServiceRefused,      // the speech endpoint answered with something other than audio
  FileNotWritable,     // the output file could not be created or written
  ChunksFailed,        // chunked path: some chunks (failedChunks of totalChunks) gave no audio
  Cancelled,
};

// When several things went wrong the status names the earliest in this order: Cancelled,
// NoToken, FileNotWritable, ChunksFailed (only when some chunks did reach the file), then
// the kind of the first failed request. A job whose every request gave audio succeeds,
// even without a token.
struct SynthesisOutcome {
  SynthesisStatus status = SynthesisStatus::Succeeded;
  Text serviceMessage;        // the service's own message (GBK) from its first refusal that carried one
  int32_t failedChunks = 0;   // requests whose audio is not in the file
  int32_t totalChunks = 0;    // 1 on the single-request path
  [[nodiscard]] bool succeeded() const { return status == SynthesisStatus::Succeeded; }
};

// Host, or host:port, of the speech endpoint (plain http) compiled into this build.
[[nodiscard]] Text DefaultSpeechHost();

// Synthesises text into outputPath (GBK, like every Text; the file system sees its UTF-8
// form). Never changes the caller's text. Below 2000 bytes the file is written only once
// audio has arrived, so a failed job leaves an existing file alone and creates none. From
// 2000 bytes on the file is created or truncated before the first request and removed
// again when no chunk reached it; a chunk whose write fails is cut off again, never left
// half-written.
SynthesisOutcome SynthesizeToFile(const Text& outputPath, const Text& text, const SynthesisOptions& options = {});

// A short GBK reason for a failed outcome, such as "服务不可达" or "3/10 段失败"; empty on success.
[[nodiscard]] Text DescribeOutcome(const SynthesisOutcome& outcome);

}  // namespace lirato
