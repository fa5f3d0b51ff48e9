#include "app/synthesis_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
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
    environment.programDirectory = dir_.str();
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
  worker.Start();
  handOver_.ReplaceBodyText(Gbk("语音"));
  handOver_.RequestSynthesis();
  ASSERT_TRUE(WaitForReports(1));
  ASSERT_TRUE(WaitForIdle());
  EXPECT_EQ(fake_.Calls().at(0).text, Gbk("语音"));
}

TEST_F(SynthesisWorkerTest, NoRequestNoJob) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  worker.Start();
  std::this_thread::sleep_for(3 * SynthesisWorker::kPollInterval);
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(SynthesisWorkerTest, ClicksDuringAJobAreAbsorbedByIt) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  worker.Start();
  fake_.Hold();
  handOver_.RequestSynthesis();
  ASSERT_TRUE(fake_.WaitForCalls(1, kPatience));
  handOver_.RequestSynthesis();
  handOver_.RequestSynthesis();
  fake_.Release();
  ASSERT_TRUE(WaitForReports(1));
  ASSERT_TRUE(WaitForIdle());
  std::this_thread::sleep_for(3 * SynthesisWorker::kPollInterval);
  EXPECT_EQ(fake_.Calls().size(), 1u);

  // The next click after the job is a job of its own.
  handOver_.RequestSynthesis();
  ASSERT_TRUE(WaitForReports(2));
  EXPECT_EQ(fake_.Calls().size(), 2u);
}

TEST_F(SynthesisWorkerTest, EditsDuringAJobDoNotReachIt) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  worker.Start();
  fake_.Hold();
  handOver_.ReplaceBodyText(Gbk("开始时的正文"));
  handOver_.RequestSynthesis();
  ASSERT_TRUE(fake_.WaitForCalls(1, kPatience));
  handOver_.ReplaceBodyText(Gbk("后来改的"));
  fake_.Release();
  ASSERT_TRUE(WaitForReports(1));
  EXPECT_EQ(fake_.Calls().at(0).text, Gbk("开始时的正文"));
  EXPECT_EQ(handOver_.CopyBodyText(), Gbk("后来改的"));
}

TEST_F(SynthesisWorkerTest, StopCancelsARunningJobAndRemovesItsFile) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  worker.Start();
  fake_.SetAudio("");
  fake_.Hold();
  handOver_.RequestSynthesis();
  ASSERT_TRUE(fake_.WaitForCalls(1, kPatience));
  ASSERT_TRUE(std::filesystem::exists(fake_.Calls().at(0).path));

  worker.Stop();
  EXPECT_FALSE(worker.Running());
  ASSERT_EQ(Reports(), 1u);
  EXPECT_EQ(reports_[0].outcome.status, SynthesisStatus::Cancelled);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(SynthesisWorkerTest, StopWhenIdleEndsTheThread) {
  SynthesisWorker worker(handOver_, Environment(), Observer());
  worker.Start();
  worker.Stop();
  EXPECT_FALSE(worker.Running());
  worker.Stop();  // a second stop is harmless
}

TEST(SynthesisHandOver, WaitEndsWithARequestOrAStop) {
  SynthesisHandOver handOver;
  std::atomic<bool> stop{false};
  EXPECT_FALSE(handOver.WaitForRequest(1ms, stop));

  std::thread clicker([&] {
    std::this_thread::sleep_for(20ms);
    handOver.RequestSynthesis();
  });
  EXPECT_TRUE(handOver.WaitForRequest(kPatience * 10, stop));
  clicker.join();
  EXPECT_EQ(handOver.Pending(), 1);

  handOver.EndJob();
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    stop.store(true);
    handOver.Wake();
  });
  EXPECT_FALSE(handOver.WaitForRequest(kPatience * 10, stop));
  stopper.join();
}

TEST(BodyTextSnapshot, CopyIsPrivate) {
  BodyTextSnapshot snapshot;
  EXPECT_EQ(snapshot.Copy(), Text());
  snapshot.Replace(Text("first"));
  const Text copy = snapshot.Copy();
  snapshot.Replace(Text("second"));
  EXPECT_EQ(copy, Text("first"));
  EXPECT_EQ(snapshot.Copy(), Text("second"));
}

}  // namespace
}  // namespace lirato
