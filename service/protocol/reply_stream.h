// One synthesis reply on its way from the pool thread that reads the worker to the
// connection that writes it to the client, through a bounded buffer: when the client
// reads slowly, Put blocks the pool thread, which stops reading the worker, whose writes
// then block its synthesis. Either side may give up: the connection abandons a reply whose
// client has gone; the pool ends it with an outcome. Safe to use from both threads.
//
//   auto reply = std::make_shared<ReplyStream>(128 * 1024, [&] { post(Pump); });
//   pool side:        reply->Put(bytes); ... reply->End(SynthesisOutcomeKind::Audio);
//   connection side:  ReplyStream::Taken taken = reply->Take();
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "service/audio/speech_synthesis.h"

namespace lirato::service {

class ReplyStream {
 public:
  // notify runs on the putting thread, without the lock held, when bytes or the end become
  // available and the reader has not been told since its last Take.
  ReplyStream(std::size_t capacity, std::function<void()> notify);

  // Pool side. Appends bytes, first waiting while capacity bytes or more wait unread;
  // false (bytes dropped) once the reply was abandoned or ended.
  bool Put(std::string_view bytes);
  // Ends the reply; later Puts and Ends are ignored.
  void End(SynthesisOutcomeKind outcome);
  // True once the connection gave the reply up.
  [[nodiscard]] bool Abandoned() const;

  // Connection side.
  struct Taken {
    std::string bytes;      // everything put since the last Take
    bool ended = false;     // End was called and nothing more will come
    SynthesisOutcomeKind outcome = SynthesisOutcomeKind::Failed;  // when ended
  };
  [[nodiscard]] Taken Take();
  // Gives the reply up: a waiting Put returns false, and bytes are no longer kept.
  void Abandon();

 private:
  const std::size_t capacity_;
  const std::function<void()> notify_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::string buffered_;
  bool told_ = false;
  bool ended_ = false;
  bool abandoned_ = false;
  SynthesisOutcomeKind outcome_ = SynthesisOutcomeKind::Failed;
};

}  // namespace lirato::service
