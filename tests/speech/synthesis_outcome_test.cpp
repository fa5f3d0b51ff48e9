// What a job leaves behind: the file, only ever holding audio, and the outcome it reports.
#include <atomic>
#include <cerrno>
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
#include "text/message_queue.h"

namespace lirato::speech_test {
namespace {

using namespace std::chrono_literals;

// The err_msg value the speech endpoint sends back. Outcomes are expected to carry it as Gbk of
// the same characters, the ones named in the trailing comment.
constexpr char kUtf8Message[] = "\xE6\x96\x87\xE6\x9C\xAC\xE8\xBF\x87\xE9\x95\xBF";  // 文本过长

// Three pieces of 1999 bytes: every piece takes its chunk past 2000 bytes on its own.
std::string ThreeChunkText() { return Repeat(Repeat("x", 1999) + kGbkFullStop, 3); }
// Pieces of 1500, 1500 and 100 bytes: two chunks.
std::string TwoChunkText() {
  // 3104 bytes in all (1500 + 2 + 1500 + 2 + 100), and the tests that use it expect totalChunks 2.
  // ThreeChunkText, by contrast, is 6003 bytes in 3 chunks: each 1999-byte run plus its two-byte
  // full stop is 2001 bytes.
  return Repeat("g", 1500) + kGbkFullStop + Repeat("h", 1500) + kGbkFullStop + Repeat("i", 100);
}

// A named fixture so the TEST_F cases group under it; the servers, the scratch directory and the
// output path all come from SpeechServiceTest.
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
  // Turns one scripted reply into an arrange step: the reply is copied into the responder, so
  // every speech request in that row gets it.
  const auto speechAnswers = [](ScriptedReply reply) {
    return [reply](SynthesisOutcomes& t) { t.speech_.SetResponder([reply](const RecordedRequest&) { return reply; }); };
  };
  // The token endpoint answers 401, so no token is obtained, while the speech endpoint keeps the
  // default audio responder that Reset installed.
  const auto noToken = [](SynthesisOutcomes& t) {
    t.token_.SetResponder([](const RecordedRequest&) {
      return ScriptedReply{.status = "401 Unauthorized", .body = R"({"error":"invalid_client"})"};
    });
  };
  // One request per row, since "hello" makes a single chunk. The rows show several rules. A token
  // failure outranks the service's refusal as the status, yet the refusal's message is kept. Audio
  // without a token still succeeds. A JSON error body is a refusal even under status 200. A reply
  // broken after 100 of 4000 body bytes counts as unreachable and leaves no file.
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
      {"empty audio reply", speechAnswers(AudioReply("")), SynthesisStatus::EmptyReply, "", 1, std::nullopt},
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
    // Reset gives each row a fresh service, fresh responders and hosts, and a fresh output path,
    // so one row's arrange step cannot leak into the next.
    Reset();
    c.arrange(*this);
    const SynthesisOutcome outcome = Run(Text("hello"));
    // On a mismatch the DescribeOutcome text is printed, showing why the run ended as it did.
    EXPECT_EQ(outcome.status, c.status) << DescribeOutcome(outcome).str();
    EXPECT_EQ(outcome.serviceMessage, c.message);
    EXPECT_EQ(outcome.failedChunks, c.failed);
    EXPECT_EQ(outcome.totalChunks, 1);
    // ReadFile yields nullopt when the file does not exist, so failure rows check that no file was
    // created at all.
    EXPECT_EQ(ReadFile(outputPath_), c.file);
  }
}

TEST_F(SynthesisOutcomes, SingleRequestTruncatesAnExistingFile) {
  WriteFile(outputPath_, "an older and much longer file");
  // The old content is longer than the reply, so an exact "MP3" shows the file was truncated, not
  // overwritten in place.
  EXPECT_TRUE(Run(Text("hello")).succeeded());
  EXPECT_EQ(ReadFile(outputPath_), "MP3");
}

TEST_F(SynthesisOutcomes, SingleRequestWithoutAudioLeavesAnExistingFileAlone) {
  WriteFile(outputPath_, "earlier audio");
  // With a single request and no audio, the existing file is neither truncated nor removed. The
  // chunked path below differs: it truncates up front, and it removes a file that ends with no
  // audio.
  speech_.SetResponder([](const RecordedRequest&) { return ErrorReply("502 Bad Gateway", "busy"); });
  EXPECT_EQ(Run(Text("hello")).status, SynthesisStatus::ServiceRefused);
  EXPECT_EQ(ReadFile(outputPath_), "earlier audio");
}

TEST_F(SynthesisOutcomes, ChunkedPathTruncatesAnExistingFileAndAppendsRepliesInOrder) {
  WriteFile(outputPath_, std::string(10000, '#'));
  // Queued replies are used one per request, in order. Any later request falls back to the
  // responder Reset installed.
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
  // The middle chunk is refused: its reply is not appended and the third chunk is still sent. The
  // outcome reports chunk 2 (numbered from 1) together with the refusal's message.
  speech_.QueueReply(ErrorReply("502 Bad Gateway", kUtf8Message));
  speech_.QueueReply(AudioReply("three|"));
  const SynthesisOutcome outcome = Run(Text(ThreeChunkText()));
  EXPECT_EQ(speech_.Requests().size(), 3u);
  EXPECT_EQ(outcome.status, SynthesisStatus::ChunksFailed);
  EXPECT_EQ(outcome.failedChunks, 1);
  EXPECT_EQ(outcome.totalChunks, 3);
  EXPECT_EQ(outcome.serviceMessage, Gbk("文本过长"));
  EXPECT_EQ(outcome.failedChunkNumbers, std::vector<int32_t>{2});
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
    // The older file is written after Reset so that every row starts with one. Both rows expect it
    // gone, because a chunked job that gets no audio at all removes its output file.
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
  // The parent directory does not exist, so opening fails with ENOENT. Both requests are still
  // sent, and both chunks count as failed because neither could be written.
  outputPath_ = scratch_.path() / "missing" / "out.mp3";
  const SynthesisOutcome outcome = Run(Text(TwoChunkText()));
  EXPECT_EQ(speech_.Requests().size(), 2u);
  EXPECT_EQ(outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_EQ(outcome.fileError, ENOENT);
  EXPECT_EQ(outcome.failedChunks, 2);
}

TEST_F(SynthesisOutcomes, AChunkThatDoesNotFitOnDiskIsCutOffAndReported) {
  speech_.QueueReply(AudioReply("123456"));
  speech_.QueueReply(AudioReply("abcdef"));
  SynthesisOutcome outcome;
  {
    // Writes past 10 bytes fail with EFBIG. The first reply brings the file to 6 bytes and the
    // second would take it to 12, so chunk 2 fails and the file is expected to hold exactly the
    // first 6 bytes. On leaving this block the limit and the SIGXFSZ handler are restored, so
    // later tests are unaffected.
    FileSizeLimit limit(10);
    outcome = Run(Text(TwoChunkText()));
  }
  EXPECT_EQ(outcome.status, SynthesisStatus::FileNotWritable);
  EXPECT_EQ(outcome.fileError, EFBIG);
  EXPECT_EQ(outcome.failedChunks, 1);
  EXPECT_EQ(outcome.failedChunkNumbers, std::vector<int32_t>{2});
  EXPECT_EQ(outcome.totalChunks, 2);
  EXPECT_EQ(ReadFile(outputPath_), "123456");
}

TEST_F(SynthesisOutcomes, SingleRequestThatDoesNotFitOnDiskLeavesNoFile) {
  // 15 bytes against a 10-byte limit: the single reply cannot be written in full, and no file is
  // left behind.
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
  // Progress gets (sent, total) after each chunk is sent, refused ones included. The third chunk
  // is served by Reset's responder once the two queued replies are used up.
  progress_ = [&](int32_t sent, int32_t total) { calls.emplace_back(sent, total); };
  Run(Text(ThreeChunkText()));
  const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 3}, {2, 3}, {3, 3}};
  EXPECT_EQ(calls, expected);

  calls.clear();
  // A text that goes out as a single request reports no progress at all.
  Run(Text("short"));
  EXPECT_TRUE(calls.empty());
}

// A quit request posted to the synthesising thread is how a job is stopped.
TEST_F(SynthesisOutcomes, QuitStopsSendingAndKeepsTheWholeChunks) {
  speech_.QueueReply(AudioReply("one|"));
  // The callback runs on the synthesising thread after the first chunk, so the quit lands on that
  // thread. RunOnOwnThread keeps it off the test's main thread, and the whole first chunk stays in
  // the file.
  progress_ = [](int32_t, int32_t) { PostQuitToThread(CurrentThreadId()); };
  const SynthesisOutcome outcome = RunOnOwnThread(Text(ThreeChunkText()));
  EXPECT_EQ(outcome.status, SynthesisStatus::Cancelled);
  EXPECT_EQ(speech_.Requests().size(), 1u);
  EXPECT_EQ(ReadFile(outputPath_), "one|");
}

TEST_F(SynthesisOutcomes, QuitAbandonsARequestThatHangsAndWritesNothingOfIt) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t requestsBeforeQuit;
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {"single request", "hello", 1, std::nullopt},
      {"second of three chunks", ThreeChunkText(), 2, "one|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    // Every request before the last one gets its audio; the last one hangs.
    for (std::size_t i = 1; i < c.requestsBeforeQuit; ++i) speech_.QueueReply(AudioReply("one|"));
    speech_.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
    const auto start = std::chrono::steady_clock::now();
    const SynthesisOutcome outcome = RunOnOwnThread(Text(c.text), [&](ThreadId job) {
      ASSERT_TRUE(speech_.WaitForRequests(c.requestsBeforeQuit, 10s));
      PostQuitToThread(job);
    });
    EXPECT_EQ(outcome.status, SynthesisStatus::Cancelled);
    // Finishing well under the 10-second wait shows the hanging request was abandoned on the quit,
    // not left to time out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_EQ(ReadFile(outputPath_), c.file);
  }
}

TEST_F(SynthesisOutcomes, QuitBeforeTheFirstRequestSendsNothing) {
  // quitFirst makes the job's thread post itself a quit before Run starts, so not even a token is
  // requested and no file is created.
  EXPECT_EQ(RunOnOwnThread(Text(TwoChunkText()), {}, true).status, SynthesisStatus::Cancelled);
  EXPECT_TRUE(speech_.Requests().empty());
  EXPECT_TRUE(token_.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(outputPath_));
}

// The caller's own open file: written, left open, and left for the caller to keep or remove.
TEST_F(SynthesisOutcomes, IntoAnOpenFileTheCallerKeepsTheSay) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ScriptedReply> replies;
    SynthesisStatus status;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"single request", "hello", {AudioReply("ID3 one")}, SynthesisStatus::Succeeded, "ID3 one"},
      {"single request refused", "hello", {ErrorReply("502 Bad Gateway", "busy")}, SynthesisStatus::ServiceRefused, ""},
      {"chunks, the middle one refused", ThreeChunkText(),
       {AudioReply("one|"), ErrorReply("502 Bad Gateway", "busy"), AudioReply("three|")}, SynthesisStatus::ChunksFailed,
       "one|three|"},
      {"every chunk refused", TwoChunkText(),
       {ErrorReply("502 Bad Gateway", "busy"), ErrorReply("502 Bad Gateway", "busy")}, SynthesisStatus::ServiceRefused,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    for (const ScriptedReply& reply : c.replies) speech_.QueueReply(reply);
    // Reserve opens a file in the scratch directory. The job writes into it and must leave it
    // open, with Size matching exactly the audio written.
    OutputFile file = OutputFile::Reserve(scratch_.str(), {2019, 9, 5, 14, 7, 9});
    ASSERT_TRUE(file.IsOpen());
    const SynthesisOutcome outcome = SynthesizeToFile(file, Text(c.text), Options());
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_TRUE(file.IsOpen());
    // Refused runs leave the caller's file open and empty rather than removing it: keeping or
    // deleting it is up to the caller.
    EXPECT_EQ(file.Size(), static_cast<int64_t>(c.content.size()));
    const std::string path = file.path();
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(path), c.content);
    // Each row's file is removed before the next row reserves its own.
    std::filesystem::remove(path);
  }
}

// Builds an outcome with the fields most rows need; the With helpers below each set one more field
// on a copy.
SynthesisOutcome Outcome(SynthesisStatus status, int32_t failed, int32_t total, Text message = {}) {
  SynthesisOutcome outcome;
  outcome.status = status;
  outcome.serviceMessage = std::move(message);
  outcome.failedChunks = failed;
  outcome.totalChunks = total;
  return outcome;
}

SynthesisOutcome WithChunks(SynthesisOutcome outcome, std::vector<int32_t> numbers) {
  outcome.failedChunkNumbers = std::move(numbers);
  return outcome;
}

SynthesisOutcome WithFileError(SynthesisOutcome outcome, int error) {
  outcome.fileError = error;
  return outcome;
}

SynthesisOutcome WithTokenFailure(SynthesisOutcome outcome, TokenFailure failure) {
  outcome.tokenFailure = failure;
  return outcome;
}

TEST(DescribeOutcome, NamesTheReasonTheServiceMessageAndTheChunks) {
  struct Case {
    SynthesisOutcome outcome;
    Text expected;
  };
  using enum SynthesisStatus;
  // The rows show the wording rules. Success gives an empty text. NoToken drops the service
  // message but adds the token failure reason when one is known. A known errno gets its own words,
  // and any other is printed as its number. Failed chunk numbers, when given, replace the n/total
  // count, and past five numbers the rest are counted rather than listed: 7 failures show 1 to 5
  // and then a count.
  const std::vector<Case> cases = {
      {Outcome(Succeeded, 0, 3), ""},
      {Outcome(NoToken, 1, 1), Gbk("未能取得访问令牌")},
      // Without a token the speech endpoint's refusal is about the empty token: not the cause.
      {Outcome(NoToken, 1, 1, Gbk("令牌无效")), Gbk("未能取得访问令牌")},
      {WithTokenFailure(Outcome(NoToken, 1, 1, Gbk("令牌无效")), TokenFailure::CertificateRefused),
       Gbk("未能取得访问令牌：证书不受信任")},
      {Outcome(ServiceUnreachable, 1, 1), Gbk("服务不可达")},
      {Outcome(EmptyReply, 1, 1), Gbk("服务返回空内容")},
      {Outcome(ServiceRefused, 1, 1, Gbk("令牌无效")), Gbk("服务拒绝：令牌无效")},
      {Outcome(ServiceRefused, 4, 4), Gbk("服务拒绝，4/4 段失败")},
      {WithChunks(Outcome(ServiceRefused, 2, 2), {1, 2}), Gbk("服务拒绝，第1、2段失败（共2段）")},
      {Outcome(FileNotWritable, 1, 1), Gbk("文件无法写入")},
      {WithFileError(Outcome(FileNotWritable, 1, 1), EACCES), Gbk("文件无法写入：没有写入权限")},
      {WithFileError(Outcome(FileNotWritable, 1, 1), EROFS), Gbk("文件无法写入：只读文件系统")},
      {WithFileError(Outcome(FileNotWritable, 1, 1), ENOSPC), Gbk("文件无法写入：磁盘已满")},
      {WithFileError(Outcome(FileNotWritable, 1, 1), ENOENT), Gbk("文件无法写入：文件夹不存在")},
      {WithFileError(Outcome(FileNotWritable, 1, 1), EIO), Gbk("文件无法写入：错误 5")},
      {WithChunks(WithFileError(Outcome(FileNotWritable, 1, 3), ENOSPC), {3}),
       Gbk("文件无法写入：磁盘已满，第3段失败（共3段）")},
      {Outcome(ChunksFailed, 3, 10), Gbk("3/10 段失败")},
      {WithChunks(Outcome(ChunksFailed, 2, 10), {2, 5}), Gbk("第2、5段失败（共10段）")},
      {WithChunks(Outcome(ChunksFailed, 7, 10, Gbk("忙")), {1, 2, 3, 4, 5, 6, 9}),
       Gbk("第1、2、3、4、5等7段失败（共10段）：忙")},
      {Outcome(Cancelled, 0, 5), Gbk("已取消")},
  };
  for (const Case& c : cases) {
    // Each row is traced by its expected text, shown through str().
    SCOPED_TRACE(c.expected.str());
    EXPECT_EQ(DescribeOutcome(c.outcome), c.expected);
  }
}

}  // namespace
}  // namespace lirato::speech_test

namespace lirato::speech_test {
namespace {

// The same reasons in English, for the command-line program under an English locale.
TEST(DescribeOutcome, InEnglish) {
  struct Case {
    SynthesisOutcome outcome;
    Text expected;
  };
  using enum SynthesisStatus;
  // The English wording follows the same rules, but the count past five is given as "2 more"
  // rather than as a total. The service's own message is passed on untranslated, and
  // UnreadableAudio has a row only in this table.
  const std::vector<Case> cases = {
      {Outcome(Succeeded, 0, 3), ""},
      {WithTokenFailure(Outcome(NoToken, 1, 1, Gbk("令牌无效")), TokenFailure::CredentialsRefused),
       "no access token: credentials refused"},
      {Outcome(ServiceUnreachable, 1, 1), "service unreachable"},
      {Outcome(EmptyReply, 1, 1), "the service returned nothing"},
      {Outcome(ServiceRefused, 1, 1, Gbk("忙")), Gbk("the service refused: 忙")},
      {Outcome(UnreadableAudio, 1, 1), "the service's WAV cannot be read"},
      {WithFileError(Outcome(FileNotWritable, 1, 1), EROFS), "file cannot be written: read-only file system"},
      {WithChunks(WithFileError(Outcome(FileNotWritable, 1, 3), ENOSPC), {3}),
       "file cannot be written: disk full, chunk 3 failed (of 3)"},
      {Outcome(ChunksFailed, 3, 10), "3/10 chunks failed"},
      {WithChunks(Outcome(ChunksFailed, 7, 10), {1, 2, 3, 4, 5, 6, 9}), "chunks 1, 2, 3, 4, 5 and 2 more failed (of 10)"},
      {Outcome(Cancelled, 0, 5), "cancelled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.str());
    // Language::English picks these texts; called without it, as in the test above,
    // DescribeOutcome gives the Chinese ones.
    EXPECT_EQ(DescribeOutcome(c.outcome, Language::English), c.expected);
  }
}

}  // namespace
}  // namespace lirato::speech_test
