/*
 * Turns a SynthesisOutcome into a short reason, in Chinese or English through Phrase. Each status
 * gets a fixed phrase, with the token failure, the file errno's cause or the failed-chunk list
 * attached. The service's message and, for multi-chunk jobs, the chunk count follow. FailedChunks
 * and FileErrorCause build the parts that depend on numbers.
 */
#include "speech/synthesis_outcome.h"

#include <cerrno>
#include <string>

#include "text/code_page.h"
#include "text/slice.h"

namespace lirato {
namespace {

// At most this many chunk numbers are listed before the rest is summarised.
constexpr std::size_t kChunksNamed = 5;

// "第2、5段失败（共10段）"; without the numbers, "3/10 段失败". In English "chunks 2, 5
// failed (of 10)" and "3/10 chunks failed".
[[nodiscard]] Text FailedChunks(const SynthesisOutcome& outcome, Language language) {
  const auto& numbers = outcome.failedChunkNumbers;
  const Text total(std::to_string(outcome.totalChunks));
  // No numbers recorded: the count form, e.g. failedChunks 3 of totalChunks 10 gives "3/10 chunks
  // failed".
  if (numbers.empty()) {
    return TextConcat({Text(std::to_string(outcome.failedChunks) + "/"), total, Phrase(language, " 段失败", " chunks failed")});
  }
  Text listed = Phrase(language, "第", numbers.size() == 1 ? "chunk " : "chunks ");
  for (std::size_t i = 0; i < numbers.size() && i < kChunksNamed; ++i) {
    if (i > 0) listed = listed + Phrase(language, "、", ", ");
    listed = listed + Text(std::to_string(numbers[i]));
  }
  // Beyond five, Chinese appends 等 and the full count, English the number not listed: seven
  // failures give "chunks 1, 2, 3, 4, 5 and 2 more".
  if (numbers.size() > kChunksNamed) {
    listed = language == Language::Chinese
                 ? listed + Gbk("等") + Text(std::to_string(numbers.size()))
                 : listed + Text(" and " + std::to_string(numbers.size() - kChunksNamed) + " more");
  }
  return TextConcat({listed, Phrase(language, "段失败（共", " failed (of "), total, Phrase(language, "段）", ")")});
}

// Why the file could not be written, in the words a user acts on.
[[nodiscard]] Text FileErrorCause(int error, Language language) {
  // Several errnos share a phrase; an unlisted one shows as "error" and its number, and 0 gives
  // empty text.
  switch (error) {
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return Phrase(language, "没有写入权限", "permission denied");
    case EROFS:
      return Phrase(language, "只读文件系统", "read-only file system");
    case ENOSPC:
    case EDQUOT:
      return Phrase(language, "磁盘已满", "disk full");
    case EFBIG:
      return Phrase(language, "文件过大", "file too large");
    case ENOENT:
    case ENOTDIR:
      return Phrase(language, "文件夹不存在", "no such folder");
    // EEXIST is what Reserve leaves once every numbered name it tried was taken.
    case EEXIST:
      return Phrase(language, "文件名已用尽", "file names used up");
    default:
      return Phrase(language, "错误 ", "error ") + Text(std::to_string(error));
  }
}

}  // namespace

Text DescribeOutcome(const SynthesisOutcome& outcome, Language language) {
  const Text colon = Phrase(language, "：", ": ");
  Text reason;
  switch (outcome.status) {
    case SynthesisStatus::Succeeded:
      return {};
    case SynthesisStatus::Cancelled:
      return Phrase(language, "已取消", "cancelled");
    case SynthesisStatus::NoToken:
      reason = Phrase(language, "未能取得访问令牌", "no access token");
      if (outcome.tokenFailure != TokenFailure::None) {
        reason = TextConcat({reason, colon, DescribeTokenFailure(outcome.tokenFailure, language)});
      }
      break;
    case SynthesisStatus::UnreadableAudio:
      reason = Phrase(language, "服务返回的WAV无法读取", "the service's WAV cannot be read");
      break;
    case SynthesisStatus::ServiceUnreachable:
      reason = Phrase(language, "服务不可达", "service unreachable");
      break;
    case SynthesisStatus::EmptyReply:
      reason = Phrase(language, "服务返回空内容", "the service returned nothing");
      break;
    case SynthesisStatus::ServiceRefused:
      reason = Phrase(language, "服务拒绝", "the service refused");
      break;
    case SynthesisStatus::FileNotWritable:
      reason = Phrase(language, "文件无法写入", "file cannot be written");
      // A zero fileError leaves the bare phrase, without a colon.
      if (outcome.fileError != 0) reason = TextConcat({reason, colon, FileErrorCause(outcome.fileError, language)});
      break;
    case SynthesisStatus::ChunksFailed:
      reason = FailedChunks(outcome, language);
      break;
  }
  // Without a token the endpoint's words are about the empty token, not about the cause.
  const bool messageSaysWhy = outcome.status != SynthesisStatus::NoToken;
  // Appended after the status reason, so ChunksFailed shows it after the chunk list.
  if (messageSaysWhy && !outcome.serviceMessage.empty()) reason = TextConcat({reason, colon, outcome.serviceMessage});
  const bool countsSaid = outcome.status == SynthesisStatus::ChunksFailed;
  // Other statuses of a multi-chunk job also name the failed chunks: FileNotWritable with ENOSPC
  // and chunk 3 of 4 failed reads "file cannot be written: disk full, chunk 3 failed (of 4)".
  if (!countsSaid && outcome.totalChunks > 1 && outcome.failedChunks > 0) {
    reason = TextConcat({reason, Phrase(language, "，", ", "), FailedChunks(outcome, language)});
  }
  return reason;
}

}  // namespace lirato
