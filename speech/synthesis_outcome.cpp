#include <string>

#include "speech/synthesize_to_file.h"
#include "text/code_page.h"
#include "text/slice.h"

namespace lirato {
namespace {

[[nodiscard]] Text ChunkCount(const SynthesisOutcome& outcome) {
  return Text(std::to_string(outcome.failedChunks) + "/" + std::to_string(outcome.totalChunks)) + Gbk(" 段失败");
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
      break;
    case SynthesisStatus::ServiceUnreachable:
      reason = Gbk("服务不可达");
      break;
    case SynthesisStatus::ServiceRefused:
      reason = Gbk("服务拒绝");
      break;
    case SynthesisStatus::FileNotWritable:
      reason = Gbk("文件无法写入");
      break;
    case SynthesisStatus::ChunksFailed:
      reason = ChunkCount(outcome);
      break;
  }
  if (!outcome.serviceMessage.empty()) reason = TextConcat({reason, Gbk("："), outcome.serviceMessage});
  const bool countsSaid = outcome.status == SynthesisStatus::ChunksFailed;
  if (!countsSaid && outcome.totalChunks > 1 && outcome.failedChunks > 0) {
    reason = TextConcat({reason, Gbk("，"), ChunkCount(outcome)});
  }
  return reason;
}

}  // namespace lirato
