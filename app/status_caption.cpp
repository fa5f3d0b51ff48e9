#include "app/status_caption.h"

#include "text/code_page.h"

namespace lirato {

Text StatusCaption(const JobReport& report) {
  if (report.outcome.succeeded()) return Gbk("语音生成完毕");
  const bool gapInFile = !report.outputFile.empty() && report.outcome.status != SynthesisStatus::Cancelled;
  if (!gapInFile) return Gbk("语音生成失败：") + DescribeOutcome(report.outcome);
  // The label is small: which chunks failed and that the file has a gap come first; the
  // service's own words stay in the tooltip.
  SynthesisOutcome shorter = report.outcome;
  shorter.serviceMessage = Text();
  return Gbk("语音生成失败：") + DescribeOutcome(shorter) + Gbk("，文件不完整");
}

Text WorkerNotStartedCaption() { return Gbk("语音生成失败：无法启动合成线程"); }

}  // namespace lirato
