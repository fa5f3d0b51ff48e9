// A pool of synthesis worker processes, one job at a time each, fed from a bounded queue.
// espeak-ng keeps process-wide state, so parallel synthesis needs separate processes;
// a worker that crashes or overruns its time is killed and started again.
//
//   SynthesisPool pool({.program = "/proc/self/exe", .arguments = {"--synthesis-worker"}});
//   if (!pool.Start()) fail();
//   pool.Submit(job, [](SynthesisResult result) { ... });   // runs on a pool thread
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

#include "service/speech_synthesis.h"

namespace lirato::service {

struct SynthesisPoolOptions {
  std::string program = {};                 // executable of the workers
  std::vector<std::string> arguments = {};  // after argv[0]; the worker talks on its fd 0
  int workers = 2;
  std::size_t maxQueued = 16;          // jobs waiting while every worker is busy
  std::chrono::milliseconds jobTimeout{std::chrono::seconds(60)};
  std::chrono::milliseconds startTimeout{std::chrono::seconds(15)};
  std::size_t maxAudioBytes = 256u * 1024 * 1024;  // a larger result counts as a failure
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

  // Queues job; done runs once on a pool thread with the result (Failed when the worker
  // broke, timed out or the pool stopped). False, and done not called, when the queue is
  // full or the pool is not running.
  bool Submit(SynthesisJob job, Completion done);

  // Jobs queued or running, and those queued only.
  [[nodiscard]] std::size_t Outstanding() const;
  [[nodiscard]] std::size_t Queued() const;

  // Fails the queued jobs, ends the workers and joins the threads. Idempotent.
  void Stop();

 private:
  struct Worker;
  struct Pending {
    SynthesisJob job;
    Completion done;
  };
  void Drive(Worker& worker);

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
