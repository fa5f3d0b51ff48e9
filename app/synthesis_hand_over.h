// What the window and the synthesis worker share: the request flag and the body text.
// The window replaces the text on every edit and raises the flag on a click; a job takes
// its own copy of the text when it starts, so later edits never reach it.
//
//   handOver.ReplaceBodyText(Gbk("你好"));  handOver.RequestSynthesis();
//   // worker: if (handOver.WaitForRequest(100ms, stop)) { Text text = handOver.CopyBodyText(); ... }
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "text/text.h"

namespace lirato {

// The body text as the window last saw it, GBK with CR LF line breaks.
class BodyTextSnapshot {
 public:
  // Takes text as the new snapshot; the old one is released after the lock is dropped.
  void Replace(Text text);
  // A private copy, made under the lock.
  [[nodiscard]] Text Copy() const;

 private:
  mutable std::mutex mutex_;
  Text text_;
};

class SynthesisHandOver {
 public:
  // UI thread: records a request (SynthesisPending := 1) and wakes the worker. True when
  // the flag was 0, so that this request starts a job; false when a pending one absorbs it.
  bool RequestSynthesis();
  // Worker: SynthesisPending := 0, at the end of a job; requests made during it are absorbed.
  void EndJob();
  [[nodiscard]] int32_t Pending() const { return SynthesisPending.load(); }

  // Worker: waits at most timeout for a request or for stop; true when a request is pending.
  bool WaitForRequest(std::chrono::milliseconds timeout, const std::atomic<bool>& stop);
  // Wakes a waiting worker, so that it sees a stop flag set before this call.
  void Wake();

  void ReplaceBodyText(Text text) { BodyTextSnapshot_.Replace(std::move(text)); }
  [[nodiscard]] Text CopyBodyText() const { return BodyTextSnapshot_.Copy(); }

  // 1 from a click until the job that takes it up has ended.
  std::atomic<int32_t> SynthesisPending{0};

 private:
  BodyTextSnapshot BodyTextSnapshot_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

}  // namespace lirato
