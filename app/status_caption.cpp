#include "app/status_caption.h"

#include "text/code_page.h"

namespace lirato {

Text StatusCaption(const SynthesisOutcome& outcome) {
  if (outcome.succeeded()) return Gbk("语音生成完毕");
  return Gbk("语音生成失败：") + DescribeOutcome(outcome);
}

}  // namespace lirato
