// SynthesisWorker: the one background thread that runs synthesis jobs. It takes a request
// up within 100 ms, runs RunSynthesisJob, and waits again. Stop() posts a quit request to
// the thread's own message queue: a wait for a request, a pause and a transfer all end on
// it, and so does the loop. The destructor stops it too.
//
//   SynthesisWorker worker(handOver, JobEnvironment{}, observer);
//   if (!worker.Start()) ...;   ...  handOver.RequestSynthesis();  ...  worker.Stop();
#pragma once

#include <chrono>
#include <thread>

#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"
#include "text/message_queue.h"

namespace lirato {

class SynthesisWorker {
 public:
  static constexpr std::chrono::milliseconds kPollInterval{100};

  SynthesisWorker(SynthesisHandOver& handOver, JobEnvironment environment, JobObserver observer);
  ~SynthesisWorker();
  SynthesisWorker(const SynthesisWorker&) = delete;
  SynthesisWorker& operator=(const SynthesisWorker&) = delete;

  // Starts the thread and returns once its queue takes posts. False when the thread
  // cannot be made (environment.startThread threw); Running() then stays false. A call
  // while running does nothing and returns true.
  bool Start();
  // Posts the quit request to the worker's queue and returns once the thread has ended.
  // A running job ends as Cancelled, keeping whole chunks it wrote.
  void Stop();
  [[nodiscard]] bool Running() const { return thread_.joinable(); }

 private:
  void Loop();

  SynthesisHandOver& handOver_;
  JobEnvironment environment_;
  JobObserver observer_;
  ThreadId threadId_ = 0;
  std::thread thread_;
};

}  // namespace lirato
