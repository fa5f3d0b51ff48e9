#include "app/status_caption.h"

#include "text/code_page.h"

namespace lirato {

Text StatusCaption(const JobReport& report) {
  const SynthesisOutcome& outcome = report.outcome;
  if (outcome.succeeded()) return Gbk("语音生成完毕");
  Text caption = Gbk("语音生成失败：") + DescribeOutcome(outcome);
  if (!report.outputFile.empty() && outcome.status != SynthesisStatus::Cancelled) caption += Gbk("，文件不完整");
  return caption;
}

Text WorkerNotStartedCaption() { return Gbk("语音生成失败：无法启动合成线程"); }

}  // namespace lirato
