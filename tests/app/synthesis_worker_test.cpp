/*
 * Checks SynthesisWorker, whose thread waits on SynthesisHandOver and runs one job per request
 * with the environment it was built with. The observer's finished callback runs on the worker
 * thread, so reports are stored under mutex_. The test thread polls them with WaitForReports and
 * WaitForIdle, each bounded by kPatience. The tests cover picking a request up, clicks and edits
 * made during a job, stopping with and without a job, a thread that cannot be started, and the
 * hand-over and snapshot on their own.
 */
#include "app/synthesis_worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

#include "tests/app/fake_synthesis.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using testing::FakeSynthesis;
using testing::TempDirectory;

// Generous bounds: they only keep a broken worker from hanging the suite.
constexpr auto kPatience = 5s;

class SynthesisWorkerTest : public ::testing::Test {
 protected:
  JobEnvironment Environment() {
    JobEnvironment environment;
    environment.outputFolder = dir_.str();
    environment.clock = [] { return DateTime{2019, 9, 5, 14, 7, 9}; };
    environment.synthesize = fake_.Function();
    return environment;
  }
  JobObserver Observer() {
    JobObserver observer;
    observer.finished = [this](const JobReport& report) {
      std::lock_guard lock(mutex_);
      reports_.push_back(report);
    };
    return observer;
  }
  std::size_t Reports() {
    std::lock_guard lock(mutex_);
    return reports_.size();
  }
  bool WaitForReports(std::size_t n) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Reports() < n && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return Reports() >= n;
  }
  bool WaitForIdle() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (handOver_.Pending() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
    return handOver_.Pending() == 0;
  }

  TempDirectory dir_;
  FakeSynthesis fake_;
  SynthesisHandOver handOver_;
  std::mutex mutex_;
  std::vector<JobReport> reports_;
};

TEST_F(SynthesisWorkerTest, PicksARequestUp) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  ASSERT_TRUE(worker.Start());
  handOver_.ReplaceBodyText(Gbk("语音"));
  handOver_.RequestSynthesis();
  ASSERT_TRUE(WaitForReports(1));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(fake_.Calls().at(0).text, Gbk("语音"));
}

TEST_F(SynthesisWorkerTest, NoRequestNoJob) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  ASSERT_TRUE(worker.Start());
  // Three poll intervals give the worker several chances to act on a request that is not there.
  std::this_thread::sleep_for(3 * SynthesisWorker::kPollInterval);
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(SynthesisWorkerTest, ClicksDuringAJobAreAbsorbedByIt) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  ASSERT_TRUE(worker.Start());
  fake_.Hold();
  handOver_.RequestSynthesis();
  ASSERT_TRUE(fake_.WaitForCalls(1, kPatience));
  // Both clicks arrive while the job is held; they are counted into it and start no job of their
  // own.
  handOver_.RequestSynthesis();
  handOver_.RequestSynthesis();
  fake_.Release();
  ASSERT_TRUE(WaitForReports(1));
  ASSERT_TRUE(WaitForIdle());
  // Waiting past the job's end shows the absorbed clicks were not queued for later.
  std::this_thread::sleep_for(3 * SynthesisWorker::kPollInterval);
  EXPECT_EQ(fake_.Calls().size(), 1u);

  // The next click after the job is a job of its own.
  handOver_.RequestSynthesis();
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(fake_.Calls().size(), 2u);
}

TEST_F(SynthesisWorkerTest, EditsDuringAJobDoNotReachIt) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  ASSERT_TRUE(worker.Start());
  fake_.Hold();
  handOver_.ReplaceBodyText(Gbk("开始时的正文"));
  handOver_.RequestSynthesis();
  ASSERT_TRUE(fake_.WaitForCalls(1, kPatience));
  handOver_.ReplaceBodyText(Gbk("后来改的"));
  fake_.Release();
  ASSERT_TRUE(WaitForReports(1));
  EXPECT_EQ(fake_.Calls().at(0).text, Gbk("开始时的正文"));
  // The job ran with the text copied at its start, and the later edit stays in the hand-over for
  // the next job.
  EXPECT_EQ(handOver_.CopyBodyText(), Gbk("后来改的"));
}

TEST_F(SynthesisWorkerTest, StopEndsARunningJobKeepingItsWholeChunks) {
  struct Case {
    const char* name;
    std::string written;  // what the job had written when the window closed
  };
  const Case cases[] = {{"nothing written yet", ""}, {"two whole chunks written", "chunk 1|chunk 2|"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(mutex_);
      reports_.clear();
    }
    SynthesisWorker worker(handOver_, Environment(), Observer());
    ASSERT_TRUE(worker.Start());
    // The audio is written before the fake blocks, so the file already holds whole chunks when
    // Stop arrives.
    fake_.SetAudioBeforeHold(c.written);
    fake_.Hold();
    const std::size_t callsBefore = fake_.Calls().size();
    handOver_.RequestSynthesis();
    ASSERT_TRUE(fake_.WaitForCalls(callsBefore + 1, kPatience));

    const auto begin = std::chrono::steady_clock::now();
    worker.Stop();
    // Stop ends a held job within a second, and the job's finished report is in before Stop
    // returns, so the count can be checked at once.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    EXPECT_FALSE(worker.Running());
    ASSERT_EQ(Reports(), 1u);
    EXPECT_EQ(reports_[0].outcome.status, SynthesisStatus::Cancelled);
    if (c.written.empty()) {
      EXPECT_TRUE(reports_[0].outputFile.empty());
    } else {
      EXPECT_EQ(testing::ReadFile(reports_[0].outputFile), c.written);
      std::filesystem::remove(reports_[0].outputFile);
    }
    // With the kept file removed, the folder is empty, so the case that wrote nothing left no
    // empty file.
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
    EXPECT_EQ(handOver_.Pending(), 0);
  }
}

TEST_F(SynthesisWorkerTest, StopWhenIdleEndsTheThread) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  ASSERT_TRUE(worker.Start());
  // Start on a running worker returns true and starts no second thread.
  EXPECT_TRUE(worker.Start());  // a second start changes nothing
  const auto begin = std::chrono::steady_clock::now();
  worker.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
  EXPECT_FALSE(worker.Running());
  worker.Stop();  // a second stop is harmless
}

TEST_F(SynthesisWorkerTest, AThreadThatCannotBeMadeLeavesTheWorkerStopped) {
  JobEnvironment environment = Environment();
  // Thread creation throws as it does when resources run out. Start returns false instead of
  // passing the exception on, and a later request is never served.
  environment.startThread = [](std::function<void()>) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  SynthesisWorker worker(handOver_, environment, Observer());
  EXPECT_FALSE(worker.Start());
  EXPECT_FALSE(worker.Running());
  handOver_.RequestSynthesis();
  worker.Stop();
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST(SynthesisHandOver, WaitEndsWithARequestOrAStop) {
  SynthesisHandOver handOver;
  std::atomic<bool> stop{false};
  const auto stopped = [&] { return stop.load(); };
  // With no request and no stop, the wait times out and returns false.
  EXPECT_FALSE(handOver.WaitForRequest(1ms, stopped));

  std::thread clicker([&] {
    std::this_thread::sleep_for(20ms);
    handOver.RequestSynthesis();
  });
  EXPECT_TRUE(handOver.WaitForRequest(kPatience * 10, stopped));
  clicker.join();
  EXPECT_EQ(handOver.Pending(), 1);
  // The first request is job 1 and stays pending until EndJob clears it.
  EXPECT_EQ(handOver.LatestJob(), 1u);

  handOver.EndJob();
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    stop.store(true);
    // Wake makes the waiter check the stop predicate now instead of sitting out the 50-second
    // bound.
    handOver.Wake();
  });
  EXPECT_FALSE(handOver.WaitForRequest(kPatience * 10, stopped));
  stopper.join();
}

TEST(BodyTextSnapshot, CopyIsPrivate) {
  BodyTextSnapshot snapshot;
  // A new snapshot copies as empty Text.
  EXPECT_EQ(snapshot.Copy(), Text());
  snapshot.Replace(Text("first"));
  const Text copy = snapshot.Copy();
  snapshot.Replace(Text("second"));
  // The copy holds its own text, so a later Replace leaves it unchanged.
  EXPECT_EQ(copy, Text("first"));
  EXPECT_EQ(snapshot.Copy(), Text("second"));
}

}  // namespace
}  // namespace lirato
