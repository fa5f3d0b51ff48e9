/*
 * Guards one reply's buffer and flags with a mutex. room_ wakes a Put blocked on a full buffer
 * when Take drains it or when End or Abandon settles the reply. told_ coalesces wake-ups, so
 * notify runs once until the reader calls Take.
 */
#include "service/protocol/reply_stream.h"

#include <utility>

namespace lirato::service {

ReplyStream::ReplyStream(std::size_t capacity, std::function<void()> notify)
    : capacity_(capacity == 0 ? 1 : capacity), notify_(std::move(notify)) {}

bool ReplyStream::Put(std::string_view bytes) {
  bool tell = false;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return abandoned_ || ended_ || buffered_.size() < capacity_; });
    if (abandoned_ || ended_) return false;
    // An empty Put still waits for room but never triggers notify.
    if (bytes.empty()) return true;
    // All the bytes are appended even past capacity; the bound only holds back the next Put.
    buffered_ += bytes;
    tell = !std::exchange(told_, true);
  }
  if (tell && notify_) notify_();
  return true;
}

void ReplyStream::End(SynthesisOutcomeKind outcome) {
  bool tell = false;
  {
    const std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    outcome_ = outcome;
    tell = !std::exchange(told_, true);
  }
  room_.notify_all();
  if (tell && notify_) notify_();
}

bool ReplyStream::Abandoned() const {
  const std::lock_guard lock(mutex_);
  return abandoned_;
}

ReplyStream::Taken ReplyStream::Take() {
  Taken taken;
  {
    const std::lock_guard lock(mutex_);
    taken.bytes.swap(buffered_);
    taken.ended = ended_;
    taken.outcome = outcome_;
    told_ = false;
  }
  room_.notify_all();
  return taken;
}

void ReplyStream::Abandon() {
  {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    buffered_.clear();
  }
  room_.notify_all();
}

}  // namespace lirato::service
