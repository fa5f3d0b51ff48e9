#include "app/synthesis_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/output_file.h"
#include "tests/app/fake_synthesis.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using testing::FakeSynthesis;
using testing::Outcome;
using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

constexpr DateTime kWhen{2019, 9, 5, 14, 7, 9};

class SynthesisJobTest : public ::testing::Test {
 protected:
  JobEnvironment Environment() {
    JobEnvironment environment;
    environment.programDirectory = dir_.str();
    environment.clock = [] { return kWhen; };
    environment.synthesize = fake_.Function();
    return environment;
  }
  JobReport Run(const JobObserver& observer = {}) {
    handOver_.RequestSynthesis();
    return RunSynthesisJob(handOver_, Environment(), observer, [] { return false; });
  }

  TempDirectory dir_;
  FakeSynthesis fake_;
  SynthesisHandOver handOver_;
};

TEST_F(SynthesisJobTest, SendsTheSnapshotIntoATimeStampedFileBesideTheProgram) {
  handOver_.ReplaceBodyText(Gbk("你好。\r\n世界"));
  const JobReport report = Run();

  ASSERT_EQ(fake_.Calls().size(), 1u);
  const auto call = fake_.Calls()[0];
  EXPECT_EQ(call.path, dir_.str() + "/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(call.text, Gbk("你好。\r\n世界"));
  EXPECT_TRUE(report.outcome.succeeded());
  EXPECT_EQ(report.outputFile, call.path);
  EXPECT_EQ(ReadFile(call.path), "ID3 audio");
}

TEST_F(SynthesisJobTest, LeavesEveryOptionalFieldToTheSpeechClient) {
  const JobReport report = Run();
  ASSERT_EQ(fake_.Calls().size(), 1u);
  const SynthesisOptions options = fake_.Calls()[0].options;
  EXPECT_FALSE(options.speed || options.pitch || options.volume || options.voice || options.clientIdentifier ||
               options.audioFormat);
  EXPECT_FALSE(options.tokenHost || options.speechHost);
  EXPECT_TRUE(options.cancelled);
}

TEST_F(SynthesisJobTest, PassesTheProgramsBuildSettings) {
  JobEnvironment environment = Environment();
  environment.tokenHost = Text("127.0.0.1:1");
  environment.speechHost = Text("127.0.0.1:2");
  RunSynthesisJob(handOver_, environment, {}, [] { return false; });
  ASSERT_EQ(fake_.Calls().size(), 1u);
  EXPECT_EQ(fake_.Calls()[0].options.tokenHost, Text("127.0.0.1:1"));
  EXPECT_EQ(fake_.Calls()[0].options.speechHost, Text("127.0.0.1:2"));
}

TEST_F(SynthesisJobTest, EmptyBodyStillRunsAJob) {
  const JobReport report = Run();
  ASSERT_EQ(fake_.Calls().size(), 1u);
  EXPECT_EQ(fake_.Calls()[0].text, Text());
  EXPECT_TRUE(report.outcome.succeeded());
}

TEST_F(SynthesisJobTest, FileNamesFollowTheInjectedClock) {
  const std::pair<DateTime, const char*> rows[] = {
      {{2019, 9, 5, 14, 7, 9}, "yuyin2019年9月5日14时7分9秒.mp3"}, {{2019, 9, 5, 14, 7, 0}, "yuyin2019年9月5日14时7分.mp3"},
      {{2019, 9, 5, 14, 0, 0}, "yuyin2019年9月5日14时.mp3"},        {{2019, 9, 5, 14, 0, 9}, "yuyin2019年9月5日14时0分9秒.mp3"},
      {{2019, 9, 5, 0, 5, 0}, "yuyin2019年9月5日0时5分.mp3"},       {{2019, 9, 5, 0, 0, 0}, "yuyin2019年9月5日.mp3"},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].second);
    JobEnvironment environment = Environment();
    environment.clock = [when = rows[i].first] { return when; };
    const JobReport report = RunSynthesisJob(handOver_, environment, {}, [] { return false; });
    ASSERT_EQ(fake_.Calls().size(), i + 1);
    EXPECT_EQ(fake_.Calls()[i].path, dir_.str() + "/" + rows[i].second);
    EXPECT_EQ(report.outputFile, fake_.Calls()[i].path);
  }
}

TEST_F(SynthesisJobTest, ASecondJobInTheSameSecondKeepsTheFirstFile) {
  fake_.SetAudio("first");
  const JobReport first = Run();
  fake_.SetAudio("second");
  const JobReport second = Run();

  EXPECT_EQ(first.outputFile, dir_.str() + "/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(second.outputFile, dir_.str() + "/yuyin2019年9月5日14时7分9秒(2).mp3");
  EXPECT_EQ(ReadFile(first.outputFile), "first");
  EXPECT_EQ(ReadFile(second.outputFile), "second");
}

TEST_F(SynthesisJobTest, ReportsInOrderAndClearsTheRequestAfterwards) {
  std::vector<std::string> events;
  JobObserver observer{
      .started = [&] { events.push_back("started"); },
      .progress = [&](int32_t sent, int32_t total) { events.push_back(std::to_string(sent) + "/" + std::to_string(total)); },
      .finished =
          [&](const JobReport&) {
            events.push_back("finished, pending " + std::to_string(handOver_.Pending()));
          },
  };
  fake_.SetProgress({{1, 2}, {2, 2}});
  Run(observer);
  EXPECT_THAT(events, ::testing::ElementsAre("started", "1/2", "2/2", "finished, pending 1"));
  EXPECT_EQ(handOver_.Pending(), 0);
}

TEST_F(SynthesisJobTest, FailedJobWithNothingWrittenLeavesNoFile) {
  fake_.SetAudio("");
  fake_.SetOutcome(Outcome(SynthesisStatus::ServiceUnreachable));
  const JobReport report = Run();
  EXPECT_EQ(report.outcome.status, SynthesisStatus::ServiceUnreachable);
  EXPECT_TRUE(report.outputFile.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(SynthesisJobTest, PartlyFailedJobKeepsTheAudioThatArrived) {
  fake_.SetAudio("chunks 1 and 3");
  fake_.SetOutcome(Outcome(SynthesisStatus::ChunksFailed, 3, 1));
  const JobReport report = Run();
  EXPECT_EQ(report.outcome.failedChunks, 1);
  ASSERT_FALSE(report.outputFile.empty());
  EXPECT_EQ(ReadFile(report.outputFile), "chunks 1 and 3");
}

TEST_F(SynthesisJobTest, CancelledJobRemovesItsUnfinishedFile) {
  fake_.SetAudio("");
  fake_.Hold();
  handOver_.RequestSynthesis();
  const JobReport report = RunSynthesisJob(handOver_, Environment(), {}, [] { return true; });
  EXPECT_EQ(report.outcome.status, SynthesisStatus::Cancelled);
  EXPECT_TRUE(report.outputFile.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  EXPECT_EQ(handOver_.Pending(), 0);
}

TEST_F(SynthesisJobTest, UnwritableFolderFailsWithoutContactingTheService) {
  JobEnvironment environment = Environment();
  environment.programDirectory = (dir_.path() / "missing").string();
  const JobReport report = RunSynthesisJob(handOver_, environment, {}, [] { return false; });
  EXPECT_EQ(report.outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_TRUE(report.outputFile.empty());
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(SynthesisJobTest, ExistingFileOfTheSameSecondIsNeverTruncatedOnFailure) {
  const std::string taken = OutputFilePath(dir_.str(), kWhen);
  WriteFile(taken, "earlier audio");
  fake_.SetAudio("");
  fake_.SetOutcome(Outcome(SynthesisStatus::ServiceRefused));
  Run();
  EXPECT_EQ(ReadFile(taken), "earlier audio");
  EXPECT_EQ(fake_.Calls().at(0).path, OutputFilePath(dir_.str(), kWhen, 2));
  EXPECT_FALSE(std::filesystem::exists(OutputFilePath(dir_.str(), kWhen, 2)));
}

}  // namespace
}  // namespace lirato
