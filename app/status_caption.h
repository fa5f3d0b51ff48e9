// The caption of the status label after a job: "语音生成完毕", or "语音生成失败：" and the
// reason, with "，文件不完整" when a file with a gap was kept (then without the service's own
// message, which the tooltip shows). Kept free of Qt so that tests can check what the
// window would show.
//
//   StatusCaption(report) == Gbk("语音生成失败：第2段失败（共3段），文件不完整")
#pragma once

#include "app/synthesis_job.h"
#include "text/text.h"

namespace lirato {

// GBK caption for a finished job; a cancelled one reads "语音生成失败：已取消".
[[nodiscard]] Text StatusCaption(const JobReport& report);

// The caption when the worker thread could not be started.
[[nodiscard]] Text WorkerNotStartedCaption();

}  // namespace lirato
