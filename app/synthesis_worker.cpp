/*
 * Runs synthesis jobs on one owned thread: Loop waits on the hand-over for a request or the stop
 * flag, and Stop raises the flag, wakes the wait and joins.
 */
#include "app/synthesis_worker.h"

#include <utility>

namespace lirato {

SynthesisWorker::SynthesisWorker(SynthesisHandOver& handOver, JobEnvironment environment, JobObserver observer)
    : handOver_(handOver), environment_(std::move(environment)), observer_(std::move(observer)) {}

SynthesisWorker::~SynthesisWorker() { Stop(); }

void SynthesisWorker::Start() {
  if (thread_.joinable()) return;
  // Cleared so that a Start after a Stop runs the loop instead of leaving at once.
  stop_.store(false);
  thread_ = std::thread([this] { Loop(); });
}

void SynthesisWorker::Stop() {
  stop_.store(true);
  handOver_.Wake();
  if (thread_.joinable()) thread_.join();
}

void SynthesisWorker::Loop() {
  while (!stop_.load()) {
    if (handOver_.WaitForRequest(kPollInterval, stop_)) {
      RunSynthesisJob(handOver_, environment_, observer_, [this] { return stop_.load(); });
    }
  }
}

}  // namespace lirato
