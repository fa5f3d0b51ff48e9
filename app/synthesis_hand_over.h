// What the window and the synthesis worker share: the request flag, the body text and the
// settings. The window replaces the text on every edit, the settings on every change of a
// control, and raises the flag on a click; a job takes its own copy of both when it
// starts, so later edits and changes only ever reach the next job. Each request
// that starts a job gives it a number, so that a late result can be told from a current one.
//
//   handOver.ReplaceBodyText(Gbk("你好"));  handOver.RequestSynthesis();
//   // worker: if (handOver.WaitForRequest(100ms, QuitPending)) { Text text = handOver.CopyBodyText(); ... }
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "speech/synthesis_settings.h"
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

// The window's settings for the next job.
struct JobSettings {
  SynthesisSettings synthesis;
  // The save folder as typed (UTF-8 file-system bytes, "~" not yet expanded); empty: the
  // program's own choice of folder.
  std::string saveFolder{};
  friend bool operator==(const JobSettings&, const JobSettings&) = default;
};

class SynthesisHandOver {
 public:
  // UI thread: records a request (SynthesisPending := 1) and wakes the worker. True when
  // the flag was 0, so that this request starts a job, numbered LatestJob() from now on;
  // false when a pending one absorbs it.
  bool RequestSynthesis();
  // Worker: SynthesisPending := 0, at the end of a job; requests made during it are absorbed.
  void EndJob();
  // SynthesisPending: 1 from a click until the job that takes it up has ended.
  [[nodiscard]] int32_t Pending() const { return synthesisPending_.load(); }
  // The number of the latest job a request started: 0 before the first, then 1, 2, ...
  // Stable while a job runs, since no request can start another until it ends.
  [[nodiscard]] uint64_t LatestJob() const { return latestJob_.load(); }

  // Worker: waits at most timeout for a request or until stop() holds (checked on each
  // wake); true when a request is pending and stop() does not hold.
  bool WaitForRequest(std::chrono::milliseconds timeout, const std::function<bool()>& stop);
  // Wakes a waiting worker, so that it checks stop() again.
  void Wake();

  void ReplaceBodyText(Text text) { bodyText_.Replace(std::move(text)); }
  [[nodiscard]] Text CopyBodyText() const { return bodyText_.Copy(); }
  void ReplaceSettings(JobSettings settings);
  // A private copy, made under the lock.
  [[nodiscard]] JobSettings CopySettings() const;

 private:
  std::atomic<int32_t> synthesisPending_{0};
  std::atomic<uint64_t> latestJob_{0};
  BodyTextSnapshot bodyText_;
  mutable std::mutex settingsMutex_;
  JobSettings settings_;
  std::mutex wakeMutex_;
  std::condition_variable wake_;
};

}  // namespace lirato
