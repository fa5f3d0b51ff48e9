// A pool of synthesis worker processes, one job at a time each, fed from a bounded queue.
// espeak-ng keeps process-wide state, so parallel synthesis needs separate processes;
// a worker that crashes or stalls is killed and started again. Replies stream through a
// ReplyStream as the worker encodes them; a job whose reply was abandoned is dropped from
// the queue, or its worker killed and replaced when it runs.
//
//   SynthesisPool pool({.program = "/proc/self/exe", .arguments = {"--synthesis-worker"}});
//   if (!pool.Start()) fail();
//   pool.Submit(job, reply);                                 // reply: a ReplyStream
//   pool.Submit(job, [](SynthesisResult result) { ... });   // whole, on a pool thread
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "service/protocol/reply_stream.h"
#include "service/audio/speech_synthesis.h"

namespace lirato::service {

struct SynthesisPoolOptions {
  std::string program = {};                 // executable of the workers
  std::vector<std::string> arguments = {};  // after argv[0]; the worker talks on its fd 0
  int workers = 2;
  std::size_t maxQueued = 16;          // jobs waiting while every worker is busy
  // A worker that sends nothing for this long is taken for hung (time spent waiting for a
  // slow client to read does not count).
  std::chrono::milliseconds jobTimeout{std::chrono::seconds(60)};
  std::chrono::milliseconds startTimeout{std::chrono::seconds(15)};
  std::size_t maxAudioBytes = 256u * 1024 * 1024;  // a larger audio frame counts as a failure
};

class SynthesisPool {
 public:
  using Completion = std::function<void(SynthesisResult)>;

  explicit SynthesisPool(SynthesisPoolOptions options);
  ~SynthesisPool();
  SynthesisPool(const SynthesisPool&) = delete;
  SynthesisPool& operator=(const SynthesisPool&) = delete;

  // Starts every worker and waits until each has loaded its voice data; false (with the
  // pool stopped) when one could not start.
  bool Start();

  // Queues job; its reply goes into reply, which is ended exactly once (Failed when the
  // worker broke, stalled or the pool stopped). A worker that cannot take the job or dies
  // before its first byte of audio is replaced and the job tried once more. False, and
  // reply untouched, when the queue is full or the pool is not running.
  bool Submit(SpeechTask job, std::shared_ptr<ReplyStream> reply);
  // The same, with the whole reply handed to done once, on a pool thread.
  bool Submit(SpeechTask job, Completion done);

  // Jobs queued or running, and those queued only.
  [[nodiscard]] std::size_t Outstanding() const;
  [[nodiscard]] std::size_t Queued() const;

  // Fails the queued jobs, ends the workers and joins the threads. Idempotent.
  void Stop();

 private:
  struct Worker;
  struct Pending {
    SpeechTask job;
    std::shared_ptr<ReplyStream> reply;
  };
  void Drive(Worker& worker);
  [[nodiscard]] bool Stopping() const {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }
  // Ends and removes queued jobs whose reply was abandoned; mutex_ held.
  void DropAbandoned();

  SynthesisPoolOptions options_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pending> queue_;
  std::size_t running_ = 0;
  bool stopping_ = false;
  bool started_ = false;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<std::thread> threads_;
};

}  // namespace lirato::service
