// What a job leaves behind: the file, only ever holding audio, and the outcome it reports.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "speech/synthesize_to_file.h"
#include "tests/speech/speech_fixture.h"
#include "text/code_page.h"

namespace lirato::speech_test {
namespace {

using namespace std::chrono_literals;

constexpr char kUtf8Message[] = "\xE6\x96\x87\xE6\x9C\xAC\xE8\xBF\x87\xE9\x95\xBF";  // 文本过长

// Three pieces of 1999 bytes: every piece takes its chunk past 2000 bytes on its own.
std::string ThreeChunkText() { return Repeat(Repeat("x", 1999) + kGbkFullStop, 3); }
// Pieces of 1500, 1500 and 100 bytes: two chunks.
std::string TwoChunkText() {
  return Repeat("g", 1500) + kGbkFullStop + Repeat("h", 1500) + kGbkFullStop + Repeat("i", 100);
}

class SynthesisOutcomes : public SpeechServiceTest {};

TEST_F(SynthesisOutcomes, SingleRequest) {
  struct Case {
    const char* name;
    std::function<void(SynthesisOutcomes&)> arrange;
    SynthesisStatus status;
    Text message;
    int32_t failed;
    std::optional<std::string> file;  // nullopt: no file
  };
  const auto speechAnswers = [](ScriptedReply reply) {
    return [reply](SynthesisOutcomes& t) { t.speech_.SetResponder([reply](const RecordedRequest&) { return reply; }); };
  };
  const auto noToken = [](SynthesisOutcomes& t) {
    t.token_.SetResponder([](const RecordedRequest&) {
      return ScriptedReply{.status = "401 Unauthorized", .body = R"({"error":"invalid_client"})"};
    });
  };
  const std::vector<Case> cases = {
      {"audio", speechAnswers(AudioReply("ID3 audio")), SynthesisStatus::Succeeded, "", 0, "ID3 audio"},
      {"error object with error status", speechAnswers(ErrorReply("502 Bad Gateway", kUtf8Message)),
       SynthesisStatus::ServiceRefused, Gbk("文本过长"), 1, std::nullopt},
      {"error object with status 200", speechAnswers(ErrorReply("200 OK", kUtf8Message)),
       SynthesisStatus::ServiceRefused, Gbk("文本过长"), 1, std::nullopt},
      {"text page", speechAnswers(AudioReply("<html>busy</html>", "text/html")), SynthesisStatus::ServiceRefused,
       "", 1, std::nullopt},
      {"audio type with error status",
       speechAnswers({.status = "500 Internal Server Error", .headers = {{"Content-Type", "audio/mp3"}}, .body = "x"}),
       SynthesisStatus::ServiceRefused, "", 1, std::nullopt},
      {"empty audio reply", speechAnswers(AudioReply("")), SynthesisStatus::ServiceUnreachable, "", 1, std::nullopt},
      {"reply broken off in the body",
       speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = Repeat("A", 4000), .closeAfterBodyBytes = 100}),
       SynthesisStatus::ServiceUnreachable, "", 1, std::nullopt},
      {"speech host unreachable",
       [dead = Text(DeadHost())](SynthesisOutcomes& t) { t.speechHost_ = dead; },
       SynthesisStatus::ServiceUnreachable, "", 1, std::nullopt},
      {"no token, and the service refuses",
       [&](SynthesisOutcomes& t) {
         noToken(t);
         speechAnswers(ErrorReply("502 Bad Gateway", kUtf8Message))(t);
       },
       SynthesisStatus::NoToken, Gbk("文本过长"), 1, std::nullopt},
      {"token host unreachable, and the service refuses",
       [&, dead = Text(DeadHost())](SynthesisOutcomes& t) {
         t.tokenHost_ = dead;
         speechAnswers(ErrorReply("502 Bad Gateway", kUtf8Message))(t);
       },
       SynthesisStatus::NoToken, Gbk("文本过长"), 1, std::nullopt},
      {"no token, yet the service sends audio", noToken, SynthesisStatus::Succeeded, "", 0, "MP3"},
      {"directory missing",
       [](SynthesisOutcomes& t) { t.outputPath_ = t.scratch_.path() / "missing" / "out.mp3"; },
       SynthesisStatus::FileNotWritable, "", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.arrange(*this);
    const SynthesisOutcome outcome = Run(Text("hello"));
    EXPECT_EQ(outcome.status, c.status) << DescribeOutcome(outcome).str();
    EXPECT_EQ(outcome.serviceMessage, c.message);
    EXPECT_EQ(outcome.failedChunks, c.failed);
    EXPECT_EQ(outcome.totalChunks, 1);
    EXPECT_EQ(ReadFile(outputPath_), c.file);
  }
}

TEST_F(SynthesisOutcomes, SingleRequestTruncatesAnExistingFile) {
  WriteFile(outputPath_, "an older and much longer file");
  EXPECT_TRUE(Run(Text("hello")).succeeded());
  EXPECT_EQ(ReadFile(outputPath_), "MP3");
}

TEST_F(SynthesisOutcomes, SingleRequestWithoutAudioLeavesAnExistingFileAlone) {
  WriteFile(outputPath_, "earlier audio");
  speech_.SetResponder([](const RecordedRequest&) { return ErrorReply("502 Bad Gateway", "busy"); });
  EXPECT_EQ(Run(Text("hello")).status, SynthesisStatus::ServiceRefused);
  EXPECT_EQ(ReadFile(outputPath_), "earlier audio");
}

TEST_F(SynthesisOutcomes, ChunkedPathTruncatesAnExistingFileAndAppendsRepliesInOrder) {
  WriteFile(outputPath_, std::string(10000, '#'));
  speech_.QueueReply(AudioReply("first|"));
  speech_.QueueReply(AudioReply("second|"));
  const SynthesisOutcome outcome = Run(Text(TwoChunkText()));
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.totalChunks, 2);
  EXPECT_EQ(outcome.failedChunks, 0);
  EXPECT_EQ(ReadFile(outputPath_), "first|second|");
}

TEST_F(SynthesisOutcomes, AFailedChunkIsNotWrittenAndDoesNotStopTheLaterOnes) {
  speech_.QueueReply(AudioReply("one|"));
  speech_.QueueReply(ErrorReply("502 Bad Gateway", kUtf8Message));
  speech_.QueueReply(AudioReply("three|"));
  const SynthesisOutcome outcome = Run(Text(ThreeChunkText()));
  EXPECT_EQ(speech_.Requests().size(), 3u);
  EXPECT_EQ(outcome.status, SynthesisStatus::ChunksFailed);
  EXPECT_EQ(outcome.failedChunks, 1);
  EXPECT_EQ(outcome.totalChunks, 3);
  EXPECT_EQ(outcome.serviceMessage, Gbk("文本过长"));
  EXPECT_EQ(ReadFile(outputPath_), "one|three|");
}

TEST_F(SynthesisOutcomes, ChunkedJobWithoutAnyAudioRemovesItsFile) {
  struct Case {
    const char* name;
    std::function<void(SynthesisOutcomes&)> arrange;
    SynthesisStatus status;
  };
  const std::vector<Case> cases = {
      {"every chunk refused",
       [](SynthesisOutcomes& t) {
         t.speech_.SetResponder([](const RecordedRequest&) { return ErrorReply("502 Bad Gateway", "busy"); });
       },
       SynthesisStatus::ServiceRefused},
      {"speech host unreachable", [dead = Text(DeadHost())](SynthesisOutcomes& t) { t.speechHost_ = dead; },
       SynthesisStatus::ServiceUnreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    WriteFile(outputPath_, "an older file");
    c.arrange(*this);
    const SynthesisOutcome outcome = Run(Text(TwoChunkText()));
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.failedChunks, 2);
    EXPECT_EQ(outcome.totalChunks, 2);
    EXPECT_FALSE(std::filesystem::exists(outputPath_));
  }
}

TEST_F(SynthesisOutcomes, ChunkedJobStillSendsWhenTheFileCannotBeOpened) {
  outputPath_ = scratch_.path() / "missing" / "out.mp3";
  const SynthesisOutcome outcome = Run(Text(TwoChunkText()));
  EXPECT_EQ(speech_.Requests().size(), 2u);
  EXPECT_EQ(outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_EQ(outcome.failedChunks, 2);
}

TEST_F(SynthesisOutcomes, AChunkThatDoesNotFitOnDiskIsCutOffAndReported) {
  speech_.QueueReply(AudioReply("123456"));
  speech_.QueueReply(AudioReply("abcdef"));
  SynthesisOutcome outcome;
  {
    FileSizeLimit limit(10);
    outcome = Run(Text(TwoChunkText()));
  }
  EXPECT_EQ(outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_EQ(outcome.failedChunks, 1);
  EXPECT_EQ(outcome.totalChunks, 2);
  EXPECT_EQ(ReadFile(outputPath_), "123456");
}

TEST_F(SynthesisOutcomes, SingleRequestThatDoesNotFitOnDiskLeavesNoFile) {
  speech_.SetResponder([](const RecordedRequest&) { return AudioReply("123456789012345"); });
  SynthesisOutcome outcome;
  {
    FileSizeLimit limit(10);
    outcome = Run(Text("hello"));
  }
  EXPECT_EQ(outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_FALSE(std::filesystem::exists(outputPath_));
}

TEST_F(SynthesisOutcomes, ProgressCountsEveryChunkSentAgainstTheTotal) {
  speech_.QueueReply(AudioReply("one|"));
  speech_.QueueReply(ErrorReply("502 Bad Gateway", "busy"));
  std::vector<std::pair<int32_t, int32_t>> calls;
  progress_ = [&](int32_t sent, int32_t total) { calls.emplace_back(sent, total); };
  Run(Text(ThreeChunkText()));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(calls, expected);

  calls.clear();
  Run(Text("short"));
  EXPECT_TRUE(calls.empty());
}

TEST_F(SynthesisOutcomes, CancelStopsSendingAndRemovesTheUnfinishedFile) {
  std::atomic<bool> stop = false;
  progress_ = [&](int32_t, int32_t) { stop = true; };
  cancelled_ = [&] { return stop.load(); };
  const SynthesisOutcome outcome = Run(Text(ThreeChunkText()));
  EXPECT_EQ(outcome.status, SynthesisStatus::Cancelled);
  EXPECT_EQ(speech_.Requests().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(outputPath_));
}

TEST_F(SynthesisOutcomes, CancelAbandonsARequestThatHangs) {
  speech_.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
  const auto start = std::chrono::steady_clock::now();
  cancelled_ = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
  const SynthesisOutcome outcome = Run(Text("hello"));
  EXPECT_EQ(outcome.status, SynthesisStatus::Cancelled);
  EXPECT_FALSE(std::filesystem::exists(outputPath_));
}

TEST_F(SynthesisOutcomes, CancelBeforeTheFirstRequestSendsNothing) {
  cancelled_ = [] { return true; };
  EXPECT_EQ(Run(Text(TwoChunkText())).status, SynthesisStatus::Cancelled);
  EXPECT_TRUE(speech_.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(outputPath_));
}

SynthesisOutcome Outcome(SynthesisStatus status, int32_t failed, int32_t total, Text message = {}) {
  SynthesisOutcome outcome;
  outcome.status = status;
  outcome.serviceMessage = std::move(message);
  outcome.failedChunks = failed;
  outcome.totalChunks = total;
  return outcome;
}

TEST(DescribeOutcome, NamesTheReasonTheServiceMessageAndTheChunkCounts) {
  struct Case {
    SynthesisOutcome outcome;
    Text expected;
  };
  using enum SynthesisStatus;
  const std::vector<Case> cases = {
      {Outcome(Succeeded, 0, 3), ""},
      {Outcome(NoToken, 1, 1), Gbk("未能取得访问令牌")},
      {Outcome(NoToken, 1, 1, Gbk("令牌无效")), Gbk("未能取得访问令牌：令牌无效")},
      {Outcome(ServiceUnreachable, 1, 1), Gbk("服务不可达")},
      {Outcome(ServiceRefused, 1, 1, Gbk("令牌无效")), Gbk("服务拒绝：令牌无效")},
      {Outcome(ServiceRefused, 4, 4), Gbk("服务拒绝，4/4 段失败")},
      {Outcome(FileNotWritable, 1, 1), Gbk("文件无法写入")},
      {Outcome(FileNotWritable, 1, 2), Gbk("文件无法写入，1/2 段失败")},
      {Outcome(ChunksFailed, 3, 10), Gbk("3/10 段失败")},
      {Outcome(ChunksFailed, 3, 10, Gbk("忙")), Gbk("3/10 段失败：忙")},
      {Outcome(Cancelled, 0, 5), Gbk("已取消")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.str());
    EXPECT_EQ(DescribeOutcome(c.outcome), c.expected);
  }
}

}  // namespace
}  // namespace lirato::speech_test
