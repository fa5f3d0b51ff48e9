#include "app/synthesis_hand_over.h"

#include <utility>

namespace lirato {

void BodyTextSnapshot::Replace(Text text) {
  {
    std::lock_guard lock(mutex_);
    std::swap(text_, text);
  }
  // text now holds the old snapshot; a megabyte is freed outside the lock.
}

Text BodyTextSnapshot::Copy() const {
  std::lock_guard lock(mutex_);
  return text_;
}

void SynthesisHandOver::ReplaceSettings(JobSettings settings) {
  std::lock_guard lock(settingsMutex_);
  settings_ = std::move(settings);
}

JobSettings SynthesisHandOver::CopySettings() const {
  std::lock_guard lock(settingsMutex_);
  return settings_;
}

bool SynthesisHandOver::RequestSynthesis() {
  bool wasIdle = false;
  {
    // Raising the flag under the wake mutex means a worker between its check and its
    // wait cannot miss the notification.
    std::lock_guard lock(wakeMutex_);
    wasIdle = synthesisPending_.exchange(1) == 0;
    // Numbered before the worker can see the flag, so the job reads its own number.
    if (wasIdle) latestJob_.fetch_add(1);
  }
  wake_.notify_all();
  return wasIdle;
}

void SynthesisHandOver::EndJob() { synthesisPending_.store(0); }

bool SynthesisHandOver::WaitForRequest(std::chrono::milliseconds timeout, const std::function<bool()>& stop) {
  std::unique_lock lock(wakeMutex_);
  wake_.wait_for(lock, timeout, [&] { return synthesisPending_.load() != 0 || stop(); });
  return synthesisPending_.load() != 0 && !stop();
}

void SynthesisHandOver::Wake() {
  { std::lock_guard lock(wakeMutex_); }
  wake_.notify_all();
}

}  // namespace lirato
