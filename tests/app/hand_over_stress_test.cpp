// The hand-over between the window and the worker under load: a "UI" thread edits, pastes,
// clears and clicks thousands of times while a real worker runs real jobs against recording
// servers. Under ThreadSanitizer this is also the race check of the hand-over.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"
#include "app/synthesis_worker_thread.h"
#include "net/transport_settings.h"
#include "tests/speech/speech_fixture.h"
#include "tests/support/recording_server.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using speech_test::ReadFile;
using speech_test::TempDirectory;
using speech_test::TokenReply;
using testing::PercentEncodeAll;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;

constexpr int kOperations = 4000;
constexpr auto kPauseBetweenOperations = 250us;
constexpr auto kPatience = 20s;  // only keeps a broken worker from hanging the suite

// The percent-encoded text of a speech request: the "tex" field of its form.
std::string TexField(const std::string& body) {
  const auto start = body.find("tex=");
  const auto end = body.find("&lan=");
  if (start != 0 || end == std::string::npos) return "<no tex field>";
  return body.substr(4, end - 4);
}

// Audio that names the request it answers, so that each file can be traced to its job.
std::string AudioFor(const RecordedRequest& request) { return "ID3" + TexField(request.body); }

// Every job on its own second, so that no file name is reused.
std::function<DateTime()> SecondByJob() {
  auto counter = std::make_shared<std::atomic<int>>(0);
  return [counter] {
    const int n = counter->fetch_add(1);
    return DateTime{2020, 1, 1 + n / 86400, n / 3600 % 24, n / 60 % 60, n % 60};
  };
}

TEST(SynthesisHandOver, ARequestStartsAJobOnlyWhenNoneIsPendingAndNumbersIt) {
  SynthesisHandOver handOver;
  EXPECT_EQ(handOver.LatestJob(), 0u);
  EXPECT_TRUE(handOver.RequestSynthesis());
  EXPECT_FALSE(handOver.RequestSynthesis());
  EXPECT_EQ(handOver.LatestJob(), 1u);
  handOver.EndJob();
  EXPECT_TRUE(handOver.RequestSynthesis());
  EXPECT_EQ(handOver.LatestJob(), 2u);
}

TEST(HandOverStress, EveryIdleClickRunsOneJobOnTheTextOfItsStart) {
  InitTransport({.caFile = testing::GetTestCertificates().caFile});
  RecordingServer token({.tls = true});
  RecordingServer speech;
  token.SetResponder([](const RecordedRequest&) { return TokenReply(); });
  speech.SetResponder([](const RecordedRequest& request) {
    return ScriptedReply{.headers = {{"Content-Type", "audio/mp3"}}, .body = AudioFor(request)};
  });
  TempDirectory dir;

  // Written by the UI thread only; read by the worker's callbacks through the atomics.
  std::vector<Text> edits{Text()};  // edits[n]: the body text after edit n; 0 is the empty start
  std::atomic<int> editsBegun{0};
  std::atomic<int> editsDone{0};
  std::vector<int> idleClicks;  // per click that started a job: the edits done before it

  std::mutex mutex;
  std::vector<int> startBounds;  // per job: the edits begun when its start was reported
  std::vector<JobReport> reports;
  JobObserver observer;
  observer.started = [&](uint64_t) {
    std::lock_guard lock(mutex);
    startBounds.push_back(editsBegun.load());
  };
  observer.finished = [&](const JobReport& report) {
    std::lock_guard lock(mutex);
    reports.push_back(report);
  };

  SynthesisHandOver handOver;
  JobEnvironment environment;
  environment.outputFolder = dir.path().string();
  environment.clock = SecondByJob();
  environment.tokenHost = Text(token.HostPort());
  environment.speechHost = Text(speech.HostPort());
  SynthesisWorker worker(handOver, environment, observer);
  worker.Start();

  const auto edit = [&](Text text) {
    const int n = static_cast<int>(edits.size());
    edits.push_back(text);
    editsBegun.store(n);
    handOver.ReplaceBodyText(std::move(text));
    editsDone.store(n);
  };
  std::minstd_rand random(20190905);
  int clicks = 0;
  for (int i = 0; i < kOperations; ++i) {
    const int n = static_cast<int>(edits.size());
    const unsigned roll = random() % 10;
    if (roll < 5) {
      // A keystroke: a short text that names its edit; short texts take the single-request path.
      edit(Gbk("第") + std::to_string(n) + Gbk("次编辑"));
    } else if (roll < 7) {
      // A paste at the end of what is there; started afresh before it nears 2000 bytes.
      const Text& before = edits.back();
      edit((before.size() > 1200 ? Text() : before) + Gbk("粘贴的一段话，编号") + std::to_string(n) + Gbk("。"));
    } else if (roll < 8) {
      edit(Text());
    } else {
      ++clicks;
      if (handOver.RequestSynthesis()) idleClicks.push_back(editsDone.load());
    }
    std::this_thread::sleep_for(kPauseBetweenOperations);
  }

  // The last request is served; then nothing more may start.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (handOver.Pending() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(handOver.Pending(), 0) << "the worker did not finish the last request";
  std::this_thread::sleep_for(2 * SynthesisWorker::kPollInterval);
  worker.Stop();

  const std::vector<RecordedRequest> requests = speech.Requests();
  RecordProperty("clicks", clicks);
  RecordProperty("jobs", static_cast<int>(idleClicks.size()));
  ASSERT_GT(idleClicks.size(), 1u);
  EXPECT_LT(idleClicks.size(), static_cast<std::size_t>(clicks)) << "no click ever fell into a running job";
  ASSERT_EQ(startBounds.size(), idleClicks.size()) << "one job per request made while idle";
  ASSERT_EQ(reports.size(), idleClicks.size());
  ASSERT_EQ(requests.size(), idleClicks.size());
  EXPECT_EQ(token.Requests().size(), idleClicks.size());

  for (std::size_t job = 0; job < idleClicks.size(); ++job) {
    SCOPED_TRACE("job " + std::to_string(job));
    // The job's text was the body text at some moment between its click and its start.
    const std::string sent = TexField(requests[job].body);
    bool matched = false;
    for (int k = idleClicks[job]; k <= startBounds[job] && !matched; ++k) {
      matched = PercentEncodeAll(AnsiToUtf8(edits[static_cast<std::size_t>(k)]).str()) == sent;
    }
    EXPECT_TRUE(matched) << "sent a text that was not the body text when the job started (edits "
                         << idleClicks[job] << " to " << startBounds[job] << ")";
    EXPECT_TRUE(reports[job].outcome.succeeded()) << DescribeOutcome(reports[job].outcome).str();
    EXPECT_EQ(ReadFile(reports[job].outputFile), AudioFor(requests[job]));
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, idleClicks.size());
}

}  // namespace
}  // namespace lirato
