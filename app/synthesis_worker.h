// The one background thread that runs synthesis jobs: it takes a request up within
// 100 ms, runs RunSynthesisJob, and waits again. Stop() cancels a running job, wakes the
// thread and joins it; the destructor stops it too.
//
//   SynthesisWorker worker(handOver, JobEnvironment{}, observer);
//   worker.Start();  ...  handOver.RequestSynthesis();  ...  worker.Stop();
#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"

namespace lirato {

class SynthesisWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{100};

  SynthesisWorker(SynthesisHandOver& handOver, JobEnvironment environment, JobObserver observer);
  ~SynthesisWorker();
  SynthesisWorker(const SynthesisWorker&) = delete;
  SynthesisWorker& operator=(const SynthesisWorker&) = delete;

  // Starts the thread; a second call does nothing.
  void Start();
  // Cancels the running job, if any, and returns once the thread has ended.
  void Stop();
  [[nodiscard]] bool Running() const { return thread_.joinable(); }

 private:
  void Loop();

  SynthesisHandOver& handOver_;
  JobEnvironment environment_;
  JobObserver observer_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace lirato
