// The caption of the status label after a job: "语音生成完毕", or "语音生成失败：" and the
// reason. Kept free of Qt so that tests can check what the window would show.
//
//   StatusCaption(report.outcome) == Gbk("语音生成失败：服务不可达")
#pragma once

#include "speech/synthesize_to_file.h"
#include "text/text.h"

namespace lirato {

// GBK caption for a finished job; a cancelled one reads "语音生成失败：已取消".
[[nodiscard]] Text StatusCaption(const SynthesisOutcome& outcome);

}  // namespace lirato
