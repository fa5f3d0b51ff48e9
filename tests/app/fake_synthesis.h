// A stand-in for SynthesizeToFile: records each call, writes scripted audio to the file
// it is given, and can hold a job open until the test lets it go or a quit request
// reaches the job's thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "app/synthesis_job.h"
#include "speech/output_file.h"
#include "text/code_page.h"
#include "text/message_queue.h"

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
  std::string path;  // as the file system sees it
  Text text;
  SynthesisOptions options;
};

class FakeSynthesis {
 public:
  // While held, each call waits (looking for a quit request) until Release().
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
  // Written as soon as a call begins, before it waits: the whole chunks a job has when it is stopped.
  void SetAudioBeforeHold(std::string audio) {
    std::lock_guard lock(mutex_);
    early_ = std::move(audio);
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
    return [this](OutputFile& file, const Text& text, const SynthesisOptions& options) {
      return Run(file, text, options);
    };
  }

 private:
  SynthesisOutcome Run(OutputFile& file, const Text& text, const SynthesisOptions& options) {
    std::unique_lock lock(mutex_);
    calls_.push_back({file.path(), text, options});
    changed_.notify_all();
    for (const auto& [sent, total] : progress_) {
      if (options.progress) options.progress(sent, total);
    }
    file.Write(early_);
    while (held_) {
      if (QuitPending()) return Outcome(SynthesisStatus::Cancelled);
      changed_.wait_for(lock, std::chrono::milliseconds(5));
    }
    file.Write(audio_);
    return outcome_;
  }

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool held_ = false;
  std::string audio_ = "ID3 audio";
  std::string early_;
  SynthesisOutcome outcome_;
  std::vector<std::pair<int32_t, int32_t>> progress_;
  std::vector<SynthesisCall> calls_;
};

}  // namespace lirato::testing
