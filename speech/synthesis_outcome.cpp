#include "speech/synthesis_outcome.h"

#include <cerrno>
#include <string>

#include "text/code_page.h"
#include "text/slice.h"

namespace lirato {
namespace {

constexpr std::size_t kChunksNamed = 5;

// "第2、5段失败（共10段）"; without the numbers, "3/10 段失败".
[[nodiscard]] Text FailedChunks(const SynthesisOutcome& outcome) {
  const auto& numbers = outcome.failedChunkNumbers;
  if (numbers.empty()) {
    return Text(std::to_string(outcome.failedChunks) + "/" + std::to_string(outcome.totalChunks)) + Gbk(" 段失败");
  }
  Text listed = Gbk("第");
  for (std::size_t i = 0; i < numbers.size() && i < kChunksNamed; ++i) {
    if (i > 0) listed = listed + Gbk("、");
    listed = listed + Text(std::to_string(numbers[i]));
  }
  if (numbers.size() > kChunksNamed) listed = listed + Gbk("等") + Text(std::to_string(numbers.size()));
  return TextConcat({listed, Gbk("段失败（共"), Text(std::to_string(outcome.totalChunks)), Gbk("段）")});
}

// Why the file could not be written, in the words a user acts on.
[[nodiscard]] Text FileErrorCause(int error) {
  switch (error) {
    case 0:
      return {};
    case EACCES:
    case EPERM:
      return Gbk("没有写入权限");
    case EROFS:
      return Gbk("只读文件系统");
    case ENOSPC:
    case EDQUOT:
      return Gbk("磁盘已满");
    case EFBIG:
      return Gbk("文件过大");
    case ENOENT:
    case ENOTDIR:
      return Gbk("文件夹不存在");
    case EEXIST:
      return Gbk("文件名已用尽");
    default:
      return Gbk("错误 ") + Text(std::to_string(error));
  }
}

}  // namespace

Text DescribeOutcome(const SynthesisOutcome& outcome) {
  Text reason;
  switch (outcome.status) {
    case SynthesisStatus::Succeeded:
      return {};
    case SynthesisStatus::Cancelled:
      return Gbk("已取消");
    case SynthesisStatus::NoToken:
      reason = Gbk("未能取得访问令牌");
      if (outcome.tokenFailure != TokenFailure::None) {
        reason = TextConcat({reason, Gbk("："), DescribeTokenFailure(outcome.tokenFailure)});
      }
      break;
    case SynthesisStatus::UnreadableAudio:
      reason = Gbk("服务返回的WAV无法读取");
      break;
    case SynthesisStatus::ServiceUnreachable:
      reason = Gbk("服务不可达");
      break;
    case SynthesisStatus::EmptyReply:
      reason = Gbk("服务返回空内容");
      break;
    case SynthesisStatus::ServiceRefused:
      reason = Gbk("服务拒绝");
      break;
    case SynthesisStatus::FileNotWritable:
      reason = Gbk("文件无法写入");
      if (outcome.fileError != 0) reason = TextConcat({reason, Gbk("："), FileErrorCause(outcome.fileError)});
      break;
    case SynthesisStatus::ChunksFailed:
      reason = FailedChunks(outcome);
      break;
  }
  // Without a token the endpoint's words are about the empty token, not about the cause.
  const bool messageSaysWhy = outcome.status != SynthesisStatus::NoToken;
  if (messageSaysWhy && !outcome.serviceMessage.empty()) reason = TextConcat({reason, Gbk("："), outcome.serviceMessage});
  const bool countsSaid = outcome.status == SynthesisStatus::ChunksFailed;
  if (!countsSaid && outcome.totalChunks > 1 && outcome.failedChunks > 0) {
    reason = TextConcat({reason, Gbk("，"), FailedChunks(outcome)});
  }
  return reason;
}

}  // namespace lirato
