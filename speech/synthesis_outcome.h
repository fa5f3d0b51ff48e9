// How a synthesis ended, and the short GBK reason the window shows for a failed one.
//
//   SynthesisOutcome outcome = SynthesizeToFile(file, text);
//   if (!outcome.succeeded()) show(DescribeOutcome(outcome));   // "第2、5段失败（共10段）"
#pragma once

#include <cstdint>
#include <vector>

#include "speech/message_language.h"
#include "speech/token_failure.h"
#include "text/text.h"

namespace lirato {

enum class SynthesisStatus {
  Succeeded,
  NoToken,             // no token could be read, and the requests sent without one failed
  ServiceUnreachable,  // the speech endpoint could not be reached, or its reply broke off
  EmptyReply,          // the speech endpoint answered 2xx with an empty body
  ServiceRefused,      // the speech endpoint answered with something other than audio
  UnreadableAudio,     // audio that cannot be joined into the file: a WAV reply without its header
  FileNotWritable,     // the output file could not be created or written
  ChunksFailed,        // chunked path: some chunks gave no audio, the others are in the file
  Cancelled,           // a quit request reached the synthesising thread
};

// When several things went wrong the status names the earliest in this order: Cancelled,
// NoToken, FileNotWritable, ChunksFailed (only when some chunks did reach the file), then
// the kind of the first failed request. A job whose every request gave audio succeeds,
// even without a token.
struct SynthesisOutcome {
  SynthesisStatus status = SynthesisStatus::Succeeded;
  Text serviceMessage;                      // the service's own message (GBK) from its first refusal that carried one
  TokenFailure tokenFailure = TokenFailure::None;  // why no token came back; None when one did
  int32_t failedChunks = 0;                 // requests whose audio is not in the file
  int32_t totalChunks = 0;                  // 1 on the single-request path
  std::vector<int32_t> failedChunkNumbers;  // 1-based, in text order; one per failed chunk
  int fileError = 0;                        // errno of the failed file step, 0 when none
  [[nodiscard]] bool succeeded() const { return status == SynthesisStatus::Succeeded; }
};

// A short GBK reason for a failed outcome, such as "服务不可达", "文件无法写入：磁盘已满",
// "未能取得访问令牌：证书不受信任" or "第2、5段失败（共10段）"; a chunk list longer than five
// ends in "等N段". NoToken names the token's failure and not the speech endpoint's refusal,
// which only followed from it. Empty on success. In English: "service unreachable", "file
// cannot be written: disk full", "chunks 2, 5 failed (of 10)"; the service's message stays
// as the service wrote it.
[[nodiscard]] Text DescribeOutcome(const SynthesisOutcome& outcome, Language language = Language::Chinese);

}  // namespace lirato
