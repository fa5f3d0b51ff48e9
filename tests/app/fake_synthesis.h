// A stand-in for SynthesizeToFile: records each call, writes scripted audio to the file
// it is given, and can hold a job open until the test lets it go or cancels it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/synthesis_job.h"
#include "text/code_page.h"

namespace lirato::testing {

inline SynthesisOutcome Outcome(SynthesisStatus status, int32_t totalChunks = 1, int32_t failedChunks = 0,
                                Text serviceMessage = {}) {
  SynthesisOutcome outcome;
  outcome.status = status;
  outcome.totalChunks = totalChunks;
  outcome.failedChunks = failedChunks;
  outcome.serviceMessage = std::move(serviceMessage);
  return outcome;
}

struct SynthesisCall {
  std::string path;  // UTF-8, as the file system sees it
  Text text;
  SynthesisOptions options;
};

class FakeSynthesis {
 public:
  // While held, each call waits (polling the job's cancel flag) until Release().
  void Hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }
  void SetAudio(std::string audio) {
    std::lock_guard lock(mutex_);
    audio_ = std::move(audio);
  }
  void SetOutcome(SynthesisOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
  }
  // Progress steps reported, (sent, total), before the call waits or ends.
  void SetProgress(std::vector<std::pair<int32_t, int32_t>> steps) {
    std::lock_guard lock(mutex_);
    progress_ = std::move(steps);
  }

  [[nodiscard]] std::vector<SynthesisCall> Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // True when at least n calls have begun within timeout.
  bool WaitForCalls(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return calls_.size() >= n; });
  }

  [[nodiscard]] SynthesizeFunction Function() {
    return [this](const Text& outputPath, const Text& text, const SynthesisOptions& options) {
      return Run(outputPath, text, options);
    };
  }

 private:
  SynthesisOutcome Run(const Text& outputPath, const Text& text, const SynthesisOptions& options) {
    std::unique_lock lock(mutex_);
    const std::string path = AnsiToUtf8(outputPath).str();
    calls_.push_back({path, text, options});
    changed_.notify_all();
    for (const auto& [sent, total] : progress_) {
      if (options.progress) options.progress(sent, total);
    }
    while (held_) {
      if (options.cancelled && options.cancelled()) {
        return Outcome(SynthesisStatus::Cancelled);
      }
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (!audio_.empty()) std::ofstream(path, std::ios::binary | std::ios::trunc) << audio_;
    return outcome_;
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool held_ = false;
  std::string audio_ = "ID3 audio";
  SynthesisOutcome outcome_;
  std::vector<std::pair<int32_t, int32_t>> progress_;
  std::vector<SynthesisCall> calls_;
};

}  // namespace lirato::testing
