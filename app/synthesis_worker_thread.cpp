/*
 * Runs synthesis jobs on one thread made by the environment's starter: Start waits for that
 * thread's id, Stop posts a quit to it, wakes the hand-over and joins, and Loop handles pending
 * events before each check of QuitPending.
 */
#include "app/synthesis_worker_thread.h"

#include <future>
#include <system_error>
#include <utility>

namespace lirato {

SynthesisWorker::SynthesisWorker(SynthesisHandOver& handOver, JobEnvironment environment, JobObserver observer)
    : handOver_(handOver), environment_(std::move(environment)), observer_(std::move(observer)) {}

SynthesisWorker::~SynthesisWorker() { Stop(); }

bool SynthesisWorker::Start() {
  if (thread_.joinable()) return true;
  // Shared, so the promise stays alive in the thread body's copy whatever Start does.
  auto queueReady = std::make_shared<std::promise<ThreadId>>();
  std::future<ThreadId> id = queueReady->get_future();
  try {
    thread_ = environment_.startThread([this, queueReady] {
      queueReady->set_value(CurrentThreadId());
      Loop();
    });
  } catch (const std::system_error&) {
    return false;
  }
  // A starter that returns an empty std::thread counts as a failure too.
  if (!thread_.joinable()) return false;
  // Stop may come at once; the thread's queue must exist to take the quit request.
  threadId_ = id.get();
  return true;
}

void SynthesisWorker::Stop() {
  if (!thread_.joinable()) return;
  PostQuitToThread(threadId_);
  handOver_.Wake();
  thread_.join();
}

void SynthesisWorker::Loop() {
  for (;;) {
    ProcessPendingEvents();
    if (QuitPending()) return;
    if (handOver_.WaitForRequest(kPollInterval, QuitPending)) RunSynthesisJob(handOver_, environment_, observer_);
  }
}

}  // namespace lirato
