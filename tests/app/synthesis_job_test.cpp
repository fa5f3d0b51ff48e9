/*
 * Runs RunSynthesisJob against FakeSynthesis, which records each call's text, options and path,
 * writes the audio it was given and returns a set outcome. The fixture fixes the clock and points
 * the output folder at a temporary directory. SynthesisHandOver carries the body text, settings
 * and request count that a job reads when it starts. The tests cover the file a job names, the
 * settings and text that reach the service, the order of observer calls, when a file is kept or
 * removed, folder failures, and the captions built from a report.
 */
#include "app/synthesis_job.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <thread>

#include "app/status_caption.h"
#include "speech/form_body.h"
#include "tests/app/fake_synthesis.h"
#include "tests/support/needs_privilege.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"
#include "text/message_queue.h"

namespace lirato {
namespace {

using testing::FakeSynthesis;
using testing::Outcome;
using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

// One fixed second makes every file name predictable and puts all jobs of a test in the same
// second.
constexpr DateTime kWhen{2019, 9, 5, 14, 7, 9};

class SynthesisJobTest : public ::testing::Test {
 protected:
  JobEnvironment Environment() {
    JobEnvironment environment;
    environment.outputFolder = dir_.str();
    environment.clock = [] { return kWhen; };
    environment.synthesize = fake_.Function();
    return environment;
  }
  JobReport Run(const JobObserver& observer = {}) {
    // The request comes first, so one is pending when the job starts.
    handOver_.RequestSynthesis();
    return RunSynthesisJob(handOver_, Environment(), observer);
  }

  TempDirectory dir_;
  FakeSynthesis fake_;
  SynthesisHandOver handOver_;
};

TEST_F(SynthesisJobTest, SendsTheSnapshotIntoATimeStampedFileInTheOutputFolder) {
  handOver_.ReplaceBodyText(Gbk("你好。\r\n世界"));
  const JobReport report = Run();

  ASSERT_EQ(fake_.Calls().size(), 1u);
  const auto call = fake_.Calls()[0];
  // The fake is handed the reserved file directly, and the report names that same path.
  EXPECT_EQ(call.path, dir_.str() + "/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(call.text, Gbk("你好。\r\n世界"));
  EXPECT_TRUE(report.outcome.succeeded());
  EXPECT_EQ(report.outputFile, call.path);
  EXPECT_EQ(ReadFile(call.path), "ID3 audio");
}

// Untouched settings: the body on the wire is byte for byte the one of every field omitted.
TEST_F(SynthesisJobTest, UntouchedSettingsSendTheBodyOfEveryOmittedField) {
  handOver_.ReplaceBodyText(Gbk("你好"));
  Run();
  ASSERT_EQ(fake_.Calls().size(), 1u);
  const SynthesisOptions options = fake_.Calls()[0].options;
  // With no settings changed, the options give the same form body as default options, so no extra
  // field goes on the wire.
  EXPECT_EQ(SynthesisFormBody(Gbk("你好"), options, Text("t")), SynthesisFormBody(Gbk("你好"), {}, Text("t")));
  // The three overrides come only from the environment, which this fixture leaves unset.
  EXPECT_FALSE(options.clientIdentifier || options.tokenHost || options.speechHost);
}

TEST_F(SynthesisJobTest, SettingsAreTakenWhenTheJobStartsAndAChangeReachesOnlyTheNext) {
  JobSettings first;
  first.synthesis = {.speed = 9, .voice = Voice::EmotionalFemale, .format = AudioFormat::Wav};
  JobSettings second;
  second.synthesis.volume = 0;
  second.synthesis.format = AudioFormat::Pcm8k;
  handOver_.ReplaceSettings(first);
  // Hold keeps the fake inside its call until Release, so the change lands while the first job is
  // running.
  fake_.Hold();
  std::thread job([&] { Run(); });
  ASSERT_TRUE(fake_.WaitForCalls(1, std::chrono::seconds(5)));
  handOver_.ReplaceSettings(second);
  fake_.Release();
  job.join();
  Run();
  ASSERT_EQ(fake_.Calls().size(), 2u);
  const auto body = [](const SynthesisOptions& options) { return SynthesisFormBody(Text("a"), options, Text()).str(); };
  EXPECT_EQ(body(fake_.Calls()[0].options), body(OptionsFor(first.synthesis)));
  EXPECT_EQ(body(fake_.Calls()[1].options), body(OptionsFor(second.synthesis)));
  // The extension follows the format each job took, so the two files differ in name.
  EXPECT_THAT(fake_.Calls()[0].path, ::testing::EndsWith(".wav"));
  EXPECT_THAT(fake_.Calls()[1].path, ::testing::EndsWith(".pcm"));
}

TEST_F(SynthesisJobTest, TheFormatNamesTheFilesExtensionOnly) {
  // All rows share one second and one folder. Pcm8k therefore comes after Pcm16k has taken the
  // .pcm name and gets (2), while .mp3 and .wav are each first with their name.
  const std::pair<AudioFormat, const char*> rows[] = {
      {AudioFormat::Mp3, "/yuyin2019年9月5日14时7分9秒.mp3"},
      {AudioFormat::Pcm16k, "/yuyin2019年9月5日14时7分9秒.pcm"},
      {AudioFormat::Pcm8k, "/yuyin2019年9月5日14时7分9秒(2).pcm"},
      {AudioFormat::Wav, "/yuyin2019年9月5日14时7分9秒.wav"},
  };
  for (const auto& [format, name] : rows) {
    SCOPED_TRACE(name);
    JobSettings settings;
    settings.synthesis.format = format;
    handOver_.ReplaceSettings(settings);
    const JobReport report = Run();
    EXPECT_EQ(report.outputFile, dir_.str() + name);
  }
}

TEST_F(SynthesisJobTest, PassesTheProgramsBuildSettings) {
  JobEnvironment environment = Environment();
  environment.tokenHost = Text("127.0.0.1:1");
  environment.speechHost = Text("127.0.0.1:2");
  // Called without a request, the job still runs and calls the service once.
  RunSynthesisJob(handOver_, environment, {});
  ASSERT_EQ(fake_.Calls().size(), 1u);
  EXPECT_EQ(fake_.Calls()[0].options.tokenHost, Text("127.0.0.1:1"));
  EXPECT_EQ(fake_.Calls()[0].options.speechHost, Text("127.0.0.1:2"));
}

TEST_F(SynthesisJobTest, EmptyBodyStillRunsAJob) {
  const JobReport report = Run();
  ASSERT_EQ(fake_.Calls().size(), 1u);
  // An empty body is still sent as empty text; nothing in the job stops on it.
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
    const JobReport report = RunSynthesisJob(handOver_, environment, {});
    // Calls accumulate in the fake, so row i is call i and its path is checked there.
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
  // In the same clock second, the second job reserves attempt 2 and the first file keeps its
  // audio.
  EXPECT_EQ(second.outputFile, dir_.str() + "/yuyin2019年9月5日14时7分9秒(2).mp3");
  EXPECT_EQ(ReadFile(first.outputFile), "first");
  EXPECT_EQ(ReadFile(second.outputFile), "second");
}

TEST_F(SynthesisJobTest, ReportsInOrderAndClearsTheRequestBeforeTheResult) {
  std::vector<std::string> events;
  JobObserver observer{
      .started = [&](uint64_t job) { events.push_back("started " + std::to_string(job)); },
      .progress =
          [&](uint64_t job, int32_t sent, int32_t total) {
            events.push_back(std::to_string(job) + ": " + std::to_string(sent) + "/" + std::to_string(total));
          },
      .finished =
          [&](const JobReport& report) {
            // Pending is read inside finished, so "pending 0" shows the request was cleared before
            // the report went out.
            events.push_back("finished " + std::to_string(report.job) + ", pending " +
                             std::to_string(handOver_.Pending()));
          },
  };
  fake_.SetProgress({{1, 2}, {2, 2}});
  Run(observer);
  Run(observer);
  // Job numbers rise by one per run, and each job's progress calls fall between its started and
  // finished.
  EXPECT_THAT(events, ::testing::ElementsAre("started 1", "1: 1/2", "1: 2/2", "finished 1, pending 0", "started 2",
                                             "2: 1/2", "2: 2/2", "finished 2, pending 0"));
}

// The job alone decides what stays: any audio in the file is kept, whatever ended the job
// (closing the window included); an empty file is removed.
TEST_F(SynthesisJobTest, KeepsAudioWhateverEndedTheJobAndRemovesAnEmptyFile) {
  struct Case {
    const char* name;
    SynthesisOutcome outcome;
    std::string audio;
    bool kept;
  };
  const Case cases[] = {
      {"succeeded", Outcome(SynthesisStatus::Succeeded), "ID3 audio", true},
      {"chunks 1 and 3 of 3", Outcome(SynthesisStatus::ChunksFailed, 3, 1), "chunks 1 and 3", true},
      {"closed after two whole chunks", Outcome(SynthesisStatus::Cancelled, 10, 0), "chunks 1 and 2", true},
      {"closed before any audio", Outcome(SynthesisStatus::Cancelled), "", false},
      {"service unreachable", Outcome(SynthesisStatus::ServiceUnreachable), "", false},
      {"disk full after one chunk", Outcome(SynthesisStatus::FileNotWritable, 2, 1), "chunk 1", true},
  };
  // Each kept file is removed after its case, so the emptiness check shows that a job which wrote
  // nothing left no empty file behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.SetAudio(c.audio);
    fake_.SetOutcome(c.outcome);
    const JobReport report = Run();
    EXPECT_EQ(report.outcome.status, c.outcome.status);
    if (c.kept) {
      ASSERT_FALSE(report.outputFile.empty());
      EXPECT_EQ(ReadFile(report.outputFile), c.audio);
      std::filesystem::remove(report.outputFile);
    } else {
      EXPECT_TRUE(report.outputFile.empty());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  }
}

// The worker is stopped with a quit request on its own queue; the job sees it in the fake.
TEST_F(SynthesisJobTest, QuitRequestEndsAHeldJobAndItsEmptyFileGoes) {
  fake_.SetAudio("");
  fake_.Hold();
  handOver_.RequestSynthesis();
  JobReport report;
  std::thread worker([&] {
    // Posted before the job starts, so the quit is already queued when the held fake checks for
    // it.
    PostQuitToThread(CurrentThreadId());
    report = RunSynthesisJob(handOver_, Environment(), {});
  });
  worker.join();
  EXPECT_EQ(report.outcome.status, SynthesisStatus::Cancelled);
  EXPECT_TRUE(report.outputFile.empty());
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  // The request is cleared even when the job ends cancelled.
  EXPECT_EQ(handOver_.Pending(), 0);
}

TEST_F(SynthesisJobTest, UnwritableFolderFailsWithItsCauseWithoutContactingTheService) {
  WriteFile(dir_.path() / "a-file", "x");
  struct Case {
    const char* name;
    std::string folder;
    int error;
    const char* caption;
  };
  const Case cases[] = {
      {"missing folder", (dir_.path() / "missing").string(), ENOENT, "语音生成失败：文件无法写入：文件夹不存在"},
      {"a file, not a folder", (dir_.path() / "a-file").string(), ENOTDIR, "语音生成失败：文件无法写入：文件夹不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JobEnvironment environment = Environment();
    environment.outputFolder = c.folder;
    const JobReport report = RunSynthesisJob(handOver_, environment, {});
    EXPECT_EQ(report.outcome.status, SynthesisStatus::FileNotWritable);
    EXPECT_EQ(report.outcome.fileError, c.error);
    EXPECT_EQ(AnsiToUtf8(StatusCaption(report)).str(), c.caption);
    EXPECT_TRUE(report.outputFile.empty());
  }
  // Checked after both cases: reserving the file fails first, so the service is never called.
  EXPECT_TRUE(fake_.Calls().empty());
}

// The save folder box: a typed folder is where the file goes, made when missing, and a
// folder that cannot be written fails the job with its cause; nothing falls back to the
// program's folder, since the user named this one.
class SaveFolderTest : public SynthesisJobTest {
 protected:
  // The program and home folders are made fresh under the temporary directory; home is where ~ and
  // relative names are resolved.
  JobReport RunWithFolder(const std::string& typed) {
    handOver_.ReplaceSettings({.synthesis = {}, .saveFolder = typed});
    JobEnvironment environment = Environment();
    environment.outputFolder = (dir_.path() / "program").string();
    environment.homeFolder = (dir_.path() / "home" / "søren").string();
    std::filesystem::create_directories(environment.outputFolder);
    std::filesystem::create_directories(environment.homeFolder);
    handOver_.RequestSynthesis();
    return RunSynthesisJob(handOver_, environment, {});
  }
  [[nodiscard]] bool ProgramFolderEmpty() const { return std::filesystem::is_empty(dir_.path() / "program"); }
};

TEST_F(SaveFolderTest, TheFileGoesWhereTheUserSaid) {
  const std::string home = (dir_.path() / "home" / "søren").string();
  struct Case {
    const char* name;
    std::string typed;
    std::string folder;
  };
  // "~" means home, and a relative name is placed under home, not under the working directory. A
  // trailing slash is dropped and missing parents are made. Names outside GBK, spaces and quotes
  // are kept exactly as typed.
  const Case cases[] = {
      {"typed, existing", dir_.str(), dir_.str()},
      {"typed with a trailing slash", dir_.str() + "/", dir_.str()},
      {"~ alone", "~", home},
      {"~/ and a missing folder", "~/有声书", home + "/有声书"},
      {"missing with missing parents", dir_.str() + "/a/b/c", dir_.str() + "/a/b/c"},
      {"relative: under home", "录音", home + "/录音"},
      {"a name outside GBK", dir_.str() + "/Søren-한글-😀", dir_.str() + "/Søren-한글-😀"},
      {"spaces and quotes", dir_.str() + "/ it's \"mine\" ", dir_.str() + "/ it's \"mine\" "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobReport report = RunWithFolder(c.typed);
    ASSERT_TRUE(report.outcome.succeeded());
    EXPECT_EQ(std::filesystem::path(report.outputFile).parent_path().string(), c.folder);
    EXPECT_EQ(ReadFile(report.outputFile), "ID3 audio");
    EXPECT_TRUE(ProgramFolderEmpty());
  }
}

TEST_F(SaveFolderTest, AFolderThatCannotBeWrittenFailsWithItsCauseAndNoFallback) {
  WriteFile(dir_.path() / "a-file", "x");
  const std::string readOnly = (dir_.path() / "read-only").string();
  std::filesystem::create_directories(readOnly);
  const testing::ReadOnlyFolder guard(readOnly);
  LIRATO_NEEDS_PRIVILEGE(guard.Unavailable().empty(), guard.Unavailable());
  // The caption's cause follows the errno the guard met when writing: EROFS names a read-only file
  // system, and anything else a missing permission.
  const std::string cause = guard.WriteError() == EROFS ? "只读文件系统" : "没有写入权限";
  struct Case {
    const char* name;
    std::string typed;
    std::string caption;
  };
  // A folder that would have to be made inside the read-only one fails with that folder's cause,
  // while a path through a file reports a missing folder.
  const Case cases[] = {
      {"read-only folder", readOnly, "语音生成失败：文件无法写入：" + cause},
      {"missing folder inside a read-only one", readOnly + "/new", "语音生成失败：文件无法写入：" + cause},
      {"a file where a folder should be", (dir_.path() / "a-file").string(), "语音生成失败：文件无法写入：文件夹不存在"},
      {"below a file", (dir_.path() / "a-file" / "sub").string(), "语音生成失败：文件无法写入：文件夹不存在"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls accumulate across cases, so each case compares with the count taken just before it.
    const std::size_t callsBefore = fake_.Calls().size();
    const JobReport report = RunWithFolder(c.typed);
    EXPECT_EQ(report.outcome.status, SynthesisStatus::FileNotWritable);
    EXPECT_EQ(AnsiToUtf8(StatusCaption(report)).str(), c.caption);
    EXPECT_TRUE(report.outputFile.empty());
    EXPECT_EQ(fake_.Calls().size(), callsBefore);
    EXPECT_TRUE(ProgramFolderEmpty());
  }
}

TEST_F(SynthesisJobTest, ExistingFileOfTheSameSecondIsNeverTruncatedOnFailure) {
  const std::string taken = OutputFilePath(dir_.str(), kWhen);
  WriteFile(taken, "earlier audio");
  fake_.SetAudio("");
  fake_.SetOutcome(Outcome(SynthesisStatus::ServiceRefused));
  Run();
  // The failed job reserved attempt 2 instead of opening the taken name. The earlier file keeps
  // its bytes, and the empty new file is removed.
  EXPECT_EQ(ReadFile(taken), "earlier audio");
  EXPECT_EQ(fake_.Calls().at(0).path, OutputFilePath(dir_.str(), kWhen, 2));
  EXPECT_FALSE(std::filesystem::exists(OutputFilePath(dir_.str(), kWhen, 2)));
}

// The speech endpoint's answer to the empty token ("令牌无效或已过期") is not the cause.
SynthesisOutcome NoToken(TokenFailure failure) {
  // A NoToken outcome still carries the speech endpoint's reply text; the captions below show the
  // tokenFailure cause in its place.
  SynthesisOutcome outcome = Outcome(SynthesisStatus::NoToken, 1, 1, Gbk("令牌无效或已过期"));
  outcome.tokenFailure = failure;
  return outcome;
}

TEST(StatusCaption, SaysWhatHappenedAndWhetherAFileWithAGapWasKept) {
  struct Case {
    SynthesisOutcome outcome;
    std::string outputFile;
    const char* caption;
  };
  SynthesisOutcome gap = Outcome(SynthesisStatus::ChunksFailed, 3, 1);
  // The caption names the chunk from failedChunkNumbers and the count from the outcome, here chunk
  // 2 of 3, and says the kept file is incomplete.
  gap.failedChunkNumbers = {2};
  const Case cases[] = {
      {Outcome(SynthesisStatus::Succeeded), "/m/a.mp3", "语音生成完毕"},
      {gap, "/m/a.mp3", "语音生成失败：第2段失败（共3段），文件不完整"},
      {Outcome(SynthesisStatus::EmptyReply), "", "语音生成失败：服务返回空内容"},
      {Outcome(SynthesisStatus::ServiceUnreachable), "", "语音生成失败：服务不可达"},
      {Outcome(SynthesisStatus::Cancelled, 3, 0), "/m/a.mp3", "语音生成失败：已取消"},
      {NoToken(TokenFailure::Unreachable), "", "语音生成失败：未能取得访问令牌：服务不可达"},
      {NoToken(TokenFailure::CertificateRefused), "", "语音生成失败：未能取得访问令牌：证书不受信任"},
      {NoToken(TokenFailure::CredentialsRefused), "", "语音生成失败：未能取得访问令牌：凭据被拒绝"},
      {NoToken(TokenFailure::NoTokenInReply), "", "语音生成失败：未能取得访问令牌：服务未返回令牌"},
      {Outcome(SynthesisStatus::ServiceRefused, 1, 1, Gbk("文本中没有可朗读的内容")), "",
       "语音生成失败：服务拒绝：文本中没有可朗读的内容"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    JobReport report;
    report.outcome = c.outcome;
    report.outputFile = c.outputFile;
    // Only outcome and outputFile are set; the caption is turned into UTF-8 so it can be compared
    // with the expected text.
    EXPECT_EQ(AnsiToUtf8(StatusCaption(report)).str(), c.caption);
  }
  EXPECT_EQ(AnsiToUtf8(WorkerNotStartedCaption()).str(), "语音生成失败：无法启动合成线程");
}

}  // namespace
}  // namespace lirato
