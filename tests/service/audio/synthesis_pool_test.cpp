// The pool of worker processes: parallel jobs, a bounded queue, and workers that hang,
// die or never start.
#include "service/audio/synthesis_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace lirato::service {
namespace {

using namespace std::chrono_literals;

// These workers run the service program itself in its --synthesis-worker mode, so jobs produce
// real audio.
SynthesisPoolOptions RealWorkers(int workers, std::size_t maxQueued = 16) {
  return {.program = LIRATO_SERVICE_PROGRAM, .arguments = {"--synthesis-worker"}, .workers = workers,
          .maxQueued = maxQueued};
}

// A stand-in worker: says it is ready, then does what script says.
SynthesisPoolOptions ShellWorker(const std::string& script, std::chrono::milliseconds timeout) {
  // The worker prints LSR1 before anything else, which StartFailsWhenAWorkerCannotStart shows the
  // pool needs before it counts the worker as started. One worker and a queue of four set the
  // numbers used in the bounded-queue test.
  return {.program = "/bin/sh", .arguments = {"-c", "printf LSR1; " + script}, .workers = 1, .maxQueued = 4,
          .jobTimeout = timeout};
}

// Turns the pool's callback into a future. A refused job gets a default result at once, so get
// never blocks. The promise is shared because the callback can run after this function returns.
std::future<SynthesisResult> SubmitFor(SynthesisPool& pool, SpeechTask job, bool* accepted) {
  auto promise = std::make_shared<std::promise<SynthesisResult>>();
  auto future = promise->get_future();
  *accepted = pool.Submit(std::move(job), [promise](SynthesisResult result) { promise->set_value(std::move(result)); });
  if (!*accepted) promise->set_value({});
  return future;
}

// Six jobs run on two workers, alternating MP3 and WAV. Only the odd-numbered WAV replies may
// start with RIFF, which also shows each reply reached its own future.
TEST(SynthesisPool, RunsJobsOnSeveralWorkers) {
  SynthesisPool pool(RealWorkers(2));
  ASSERT_TRUE(pool.Start());
  std::vector<std::future<SynthesisResult>> results;
  for (int i = 0; i < 6; ++i) {
    bool accepted = false;
    SpeechTask job{"你好，第" + std::to_string(i) + "句。"};
    job.format = i % 2 == 0 ? AudioFormat::Mp3 : AudioFormat::Wav;
    results.push_back(SubmitFor(pool, job, &accepted));
    EXPECT_TRUE(accepted);
  }
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(results[i].wait_for(60s), std::future_status::ready);
    const SynthesisResult result = results[i].get();
    EXPECT_EQ(result.outcome, SynthesisOutcomeKind::Audio);
    EXPECT_EQ(result.audio.substr(0, 4) == "RIFF", i % 2 == 1);
  }
}

TEST(SynthesisPool, QueueIsBoundedAndStopFailsWhatWaits) {
  SynthesisPool pool(ShellWorker("exec sleep 30", 20s));
  ASSERT_TRUE(pool.Start());
  bool accepted = false;
  auto running = SubmitFor(pool, SpeechTask{"a"}, &accepted);
  ASSERT_TRUE(accepted);
  // Waits up to five seconds for the first job to leave the queue for the worker. That way the
  // next four fill the queue of four, and the fifth is refused.
  for (int i = 0; i < 500 && pool.Queued() > 0; ++i) std::this_thread::sleep_for(10ms);
  std::vector<std::future<SynthesisResult>> waiting;
  for (int i = 0; i < 4; ++i) {
    waiting.push_back(SubmitFor(pool, SpeechTask{"b"}, &accepted));
    EXPECT_TRUE(accepted);
  }
  auto refused = SubmitFor(pool, SpeechTask{"c"}, &accepted);
  EXPECT_FALSE(accepted);
  // This is the running job plus the four queued ones.
  EXPECT_EQ(pool.Outstanding(), 5u);

  const auto start = std::chrono::steady_clock::now();
  // Stop has to end the worker's 30-second sleep instead of waiting it out, and fail the running
  // and queued jobs through their callbacks.
  pool.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(running.get().outcome, SynthesisOutcomeKind::Failed);
  for (auto& future : waiting) EXPECT_EQ(future.get().outcome, SynthesisOutcomeKind::Failed);
  EXPECT_FALSE(pool.Submit(SpeechTask{"d"}, [](SynthesisResult) {}));
}

TEST(SynthesisPool, HungOrDyingWorkersFailTheirJobInTimeAndAreReplaced) {
  // Each script fails within the 500 ms job timeout in its own way: sleeping, reading one byte and
  // exiting, or printing text that is not a usable reply. Two rounds show that a replacement
  // worker takes the next job.
  for (const std::string script : {"exec sleep 30", "head -c 1 >/dev/null", "printf LSA1XXXXXXXX"}) {
    SCOPED_TRACE(script);
    SynthesisPool pool(ShellWorker(script, 500ms));
    ASSERT_TRUE(pool.Start());
    for (int round = 0; round < 2; ++round) {
      bool accepted = false;
      auto result = SubmitFor(pool, SpeechTask{"a"}, &accepted);
      ASSERT_TRUE(accepted);
      ASSERT_EQ(result.wait_for(10s), std::future_status::ready);
      EXPECT_EQ(result.get().outcome, SynthesisOutcomeKind::Failed);
    }
  }
}

TEST(SynthesisPool, StartFailsWhenAWorkerCannotStart) {
  // Start must fail for a program that exits at once, a program that does not exist, and one that
  // prints something other than LSR1. A pool that failed to start refuses every job.
  for (const auto& options : {SynthesisPoolOptions{.program = "/bin/false", .startTimeout = 5s},
                              SynthesisPoolOptions{.program = "/nonexistent/worker", .startTimeout = 5s},
                              SynthesisPoolOptions{.program = "/bin/sh", .arguments = {"-c", "printf nope"},
                                                   .startTimeout = 5s}}) {
    SCOPED_TRACE(options.program);
    SynthesisPool pool(options);
    EXPECT_FALSE(pool.Start());
    EXPECT_FALSE(pool.Submit(SpeechTask{"a"}, [](SynthesisResult) {}));
  }
}

}  // namespace
}  // namespace lirato::service
