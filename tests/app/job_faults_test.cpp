// Faults a job must survive: the real job, speech client and transport against recording
// servers that misbehave, and file systems that refuse the audio. For each: the job ends
// within the transport's time-outs, the caption the window would show names the failure,
// no error text is stored as audio, and the file an earlier job wrote stays as it was.
#include <sys/mount.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/status_caption.h"
#include "app/synthesis_hand_over.h"
#include "app/synthesis_job.h"
#include "app/synthesis_worker_thread.h"
#include "speech/output_file.h"
#include "net/transport_settings.h"
#include "tests/speech/speech_fixture.h"
#include "tests/support/http_message.h"
#include "tests/support/needs_privilege.h"
#include "tests/support/recording_server.h"
#include "tests/support/socket_stream.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using speech_test::AudioReply;
using speech_test::DeadHost;
using speech_test::ErrorReply;
using speech_test::kGbkFullStop;
using speech_test::kToken;
using speech_test::ReadFile;
using speech_test::Repeat;
using speech_test::TempDirectory;
using speech_test::TokenReply;
using speech_test::WriteFile;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set when GCC or Clang reports an address or thread sanitizer; the fifty-mebibyte test then skips
// its memory bound, because instrumented builds add their own memory to the resident size.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang has no __SANITIZE_* macros, so its sanitizers are detected through __has_feature.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
// Compilers with neither the macros nor __has_feature are treated as uninstrumented.
constexpr bool kSanitized = false;
#endif

// The WinInet stand-in's time-outs, shortened so that every fault ends in a few seconds.
constexpr long kConnectLimitSeconds = 2;
// A job stalled on a reply gives up after one second without progress; the drip case relies on no
// header line completing within it.
constexpr long kStallLimitSeconds = 1;
// A job may take this long past its time-outs before it counts as hung (sanitizer trees are slow).
constexpr auto kSlack = 5s;
// Two seconds to connect, one of stall and five of slack: each job that Run drives must end in
// under eight seconds.
constexpr auto kHangBound = std::chrono::seconds(kConnectLimitSeconds + kStallLimitSeconds) + kSlack;

// Every job of this fixture reads this one second from its clock, so its file name collides with
// the earlier job's file and must take the next free name.
constexpr DateTime kWhen{2019, 9, 5, 14, 7, 9};
// Compared after every fault to show that the job neither replaced nor removed the neighbouring
// file.
constexpr char kEarlierAudio[] = "ID3 audio an earlier job wrote in the same second";
// The message the speech endpoint's refusal carries when a request lacks the expected token.
constexpr char kInvalidTokenUtf8[] = "\xE4\xBB\xA4\xE7\x89\x8C\xE6\x97\xA0\xE6\x95\x88";  // 令牌无效

// Resets the process-wide transport to the test CA and the shortened limits; Reset calls it so
// that a case which changed the CA file or the limits does not leak into the next.
void UseTransport(const std::string& caFile) {
  InitTransport({.caFile = caFile,
                 .wininetConnectTimeoutSeconds = kConnectLimitSeconds,
                 .wininetStallSeconds = kStallLimitSeconds});
}

// Every file in dir, name to content.
std::map<std::string, std::string> Files(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // A file that cannot be read shows as "<unreadable>", so the map comparison fails with a
    // visible value instead of throwing.
    files[entry.path().filename().string()] = ReadFile(entry.path()).value_or("<unreadable>");
  }
  return files;
}

// Captions come back in the ANSI code page; converting them to UTF-8 lets them be compared with
// the UTF-8 literals of this source.
std::string Caption(const JobReport& report) { return AnsiToUtf8(StatusCaption(report)).str(); }

// Token endpoint (TLS) and speech endpoint as the real service behaves: audio for a
// request that carries the token, a JSON refusal for one that does not. The program
// directory already holds the file a job of the same second wrote.
class JobFaults : public ::testing::Test {
 public:
  // Only the token endpoint speaks TLS, so a certificate case can fail the token request while the
  // speech endpoint stays plain.
  JobFaults() : token_(RecordingServer::Options{.tls = true}) { Reset(); }
  // Restores a transport with default limits so that tests after this fixture do not inherit the
  // shortened time-outs.
  ~JobFaults() override { InitTransport({.caFile = testing::GetTestCertificates().caFile}); }

  // Runs before every case of a table, so each case starts from a working service, empty request
  // logs and a program directory holding only the neighbour file.
  void Reset() {
    UseTransport(testing::GetTestCertificates().caFile);
    token_.SetResponder([](const RecordedRequest&) { return TokenReply(); });
    speech_.SetResponder([](const RecordedRequest& request) {
      // A request counts as authorised only when its form ends with the token field carrying
      // kToken; any other gets a 401 JSON refusal.
      if (request.body.ends_with(std::string("&tok=") + kToken)) return AudioReply("ID3 audio");
      return ErrorReply("401 Unauthorized", kInvalidTokenUtf8);
    });
    token_.ClearRequests();
    speech_.ClearRequests();
    // Re-read every time because cases overwrite these hosts with dead or unknown ones.
    tokenHost_ = Text(token_.HostPort());
    speechHost_ = Text(speech_.HostPort());
    programDirectory_ = dir_.string();
    // Wiping and recreating the directory removes whatever a previous case's job wrote there.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
    // The neighbour takes the plain name of kWhen, so a job that writes must pick another name and
    // must not touch this one.
    WriteFile(NeighbourPath(), kEarlierAudio);
  }

  [[nodiscard]] std::filesystem::path NeighbourPath() const { return OutputFilePath(dir_.string(), kWhen); }
  [[nodiscard]] std::string NeighbourName() const { return NeighbourPath().filename().string(); }
  // Where this job writes: the name of the same second is taken.
  [[nodiscard]] std::string JobFileName() const {
    return std::filesystem::path(OutputFilePath(dir_.string(), kWhen, 2)).filename().string();
  }

  // Built anew on each Run, so host and folder changes that a case makes after Reset reach the
  // job.
  [[nodiscard]] JobEnvironment Environment() const {
    JobEnvironment environment;
    environment.outputFolder = programDirectory_;
    environment.clock = [] { return kWhen; };
    environment.tokenHost = tokenHost_;
    environment.speechHost = speechHost_;
    return environment;
  }

  // Runs the job on the calling thread, with no worker and an empty observer, and checks that it
  // ends in time and clears its pending request whatever the outcome.
  JobReport Run(const Text& text = Gbk("你好")) {
    handOver_.ReplaceBodyText(text);
    // Expected to succeed because the previous job, if any, already ended its request.
    EXPECT_TRUE(handOver_.RequestSynthesis());
    const auto start = Clock::now();
    JobReport report = RunSynthesisJob(handOver_, Environment(), {});
    elapsed_ = Clock::now() - start;
    EXPECT_LT(elapsed_, kHangBound) << "the job outlasted its time-outs";
    EXPECT_EQ(handOver_.Pending(), 0);
    return report;
  }

  // Nothing but the earlier job's file, as it was.
  void ExpectOnlyTheEarlierFile() const {
    const std::map<std::string, std::string> expected = {{NeighbourName(), kEarlierAudio}};
    EXPECT_EQ(Files(dir_), expected);
  }

  RecordingServer token_;
  RecordingServer speech_;
  TempDirectory scratch_;
  // Declared after scratch_ so that the temporary directory exists when this path is built from
  // it; reordering the members would read an unconstructed scratch_.
  std::filesystem::path dir_ = scratch_.path() / "program";
  Text tokenHost_;
  Text speechHost_;
  std::string programDirectory_;
  SynthesisHandOver handOver_;
  Clock::duration elapsed_{};
};

TEST_F(JobFaults, FailuresOfTheServiceAreNamedAndStoreNothing) {
  // arrange breaks one thing after Reset; caption is the UTF-8 text the window would show for the
  // outcome.
  struct Case {
    const char* name;
    std::function<void(JobFaults&)> arrange;
    const char* caption;
  };
  // Builds an arrange step that makes the speech endpoint give the same scripted reply to every
  // request.
  const auto speechAnswers = [](ScriptedReply reply) {
    return [reply](JobFaults& t) { t.speech_.SetResponder([reply](const RecordedRequest&) { return reply; }); };
  };
  // Sends the bytes exactly as given, so the status line and header block can be malformed in ways
  // the scripted fields cannot express.
  const auto raw = [&](std::string bytes) { return speechAnswers({.raw = std::move(bytes)}); };
  // Each line is 11 + 90 + 2 = 103 bytes, so sixty of them push any header placed after them
  // beyond 5000 bytes into the block.
  const std::string padding = Repeat("X-Padding: " + std::string(90, 'p') + "\r\n", 60);  // 6000 bytes of lines
  // The err_msg value "busy" is what the two long-header cases expect at the end of their caption.
  const std::string jsonError = R"({"err_no":500,"err_msg":"busy"})";
  const std::vector<Case> cases = {
      {"speech endpoint down (connection refused)",
       [dead = Text(DeadHost())](JobFaults& t) { t.speechHost_ = dead; }, "语音生成失败：服务不可达"},
      {"whole service down",
       [dead = Text(DeadHost())](JobFaults& t) { t.tokenHost_ = t.speechHost_ = dead; },
       "语音生成失败：未能取得访问令牌：服务不可达"},
      {"speech host unknown", [](JobFaults& t) { t.speechHost_ = "lirato-speech.invalid"; },
       "语音生成失败：服务不可达"},
      {"token host unknown", [](JobFaults& t) { t.tokenHost_ = "lirato-token.invalid"; },
       "语音生成失败：未能取得访问令牌：服务不可达"},
      {"token endpoint's certificate does not verify",
       [](JobFaults&) { UseTransport(testing::GetTestCertificates().otherCaFile); },
       "语音生成失败：未能取得访问令牌：证书不受信任"},
      {"accepts and never answers", speechAnswers({.neverReply = true}), "语音生成失败：服务不可达"},
      // The transport sees the header block a line at a time; at a byte a second no line
      // is complete within the stall limit.
      {"drips a byte a second",
       speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = "ID3", .drip = 1s}),
       "语音生成失败：服务不可达"},
      {"goes silent after the headers and part of the body",
       speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = Repeat("A", 4000), .stallAfterBodyBytes = 10}),
       "语音生成失败：服务不可达"},
      {"closes in the middle of the body",
       speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = Repeat("A", 4000), .closeAfterBodyBytes = 100}),
       "语音生成失败：服务不可达"},
      {"closes in the middle of a chunked body",
       speechAnswers({.headers = {{"Content-Type", "audio/mp3"}},
                      .body = Repeat("A", 4000),
                      .chunked = true,
                      .closeAfterBodyBytes = 100}),
       "语音生成失败：服务不可达"},
      {"answers 200 with an empty body", speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = ""}),
       "语音生成失败：服务返回空内容"},
      {"status line without a code", raw("HTTP/1.1 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 3\r\n\r\nID3"),
       "语音生成失败：服务不可达"},
      {"status line of another protocol", raw("ICY 200 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 3\r\n\r\nID3"),
       "语音生成失败：服务不可达"},
      {"no status line at all", raw("error: too busy\r\n\r\n"), "语音生成失败：服务不可达"},
      {"status code of two digits", raw("HTTP/1.1 20 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 3\r\n\r\nID3"),
       "语音生成失败：服务不可达"},
      {"header block over 5000 bytes with the error's type at its end",
       raw("HTTP/1.1 200 OK\r\n" + padding + "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(jsonError.size()) + "\r\n\r\n" + jsonError),
       "语音生成失败：服务拒绝：busy"},
      {"header block over 5000 bytes with an error status",
       raw("HTTP/1.1 503 Service Unavailable\r\n" + padding + "Content-Type: application/json\r\nContent-Length: " +
           std::to_string(jsonError.size()) + "\r\n\r\n" + jsonError),
       "语音生成失败：服务拒绝：busy"},
      {"header line over 5000 bytes",
       raw("HTTP/1.1 200 OK\r\nX-Long: " + std::string(6000, 'l') + "\r\nContent-Type: text/html\r\nContent-Length: 5" +
           "\r\n\r\nbusy!"),
       "语音生成失败：服务拒绝"},
      {"redirect loop",
       [](JobFaults& t) {
         // The Location header points back at the same path, so following redirects never reaches
         // audio and the client has to stop and refuse.
         const std::string self = t.speech_.Url("/text2audio");
         t.speech_.SetResponder([self](const RecordedRequest&) {
           return ScriptedReply{.status = "302 Found", .headers = {{"Location", self}}, .body = "moved"};
         });
       },
       "语音生成失败：服务拒绝"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset comes before arrange so that each case breaks only its own thing on a clean fixture.
    Reset();
    c.arrange(*this);
    const JobReport report = Run();
    EXPECT_EQ(Caption(report), c.caption);
    // An empty output path says that the job kept no file at all.
    EXPECT_EQ(report.outputFile, "");
    ExpectOnlyTheEarlierFile();
  }
}

TEST_F(JobFaults, AudioBehindALongHeaderBlockIsKeptWhenItsTypeIsRead) {
  // Here Content-Type comes before the padding, unlike the failing case where it comes after;
  // Content-Length 9 is the size of "ID3 audio".
  const std::string padding = Repeat("X-Padding: " + std::string(90, 'p') + "\r\n", 60);
  speech_.SetResponder([&](const RecordedRequest&) {
    return ScriptedReply{.raw = "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 9\r\n" + padding +
                                "\r\nID3 audio"};
  });
  const JobReport report = Run();
  EXPECT_EQ(Caption(report), "语音生成完毕");
  const std::map<std::string, std::string> expected = {{NeighbourName(), kEarlierAudio}, {JobFileName(), "ID3 audio"}};
  EXPECT_EQ(Files(dir_), expected);
}

TEST_F(JobFaults, FolderThatCannotBeWrittenFailsBeforeTheServiceIsAskedAndSaysWhy) {
  const std::filesystem::path regularFile = scratch_.path() / "a-file";
  WriteFile(regularFile, "not a folder");
  // Both a folder path under a regular file and a folder that does not exist are reported as a
  // missing folder.
  const std::pair<std::string, const char*> rows[] = {
      {(regularFile / "program").string(), "语音生成失败：文件无法写入：文件夹不存在"},
      {(scratch_.path() / "gone").string(), "语音生成失败：文件无法写入：文件夹不存在"},
  };
  for (const auto& [folder, caption] : rows) {
    SCOPED_TRACE(folder);
    Reset();
    programDirectory_ = folder;
    const JobReport report = Run();
    EXPECT_EQ(Caption(report), caption);
    // Neither server may see a request: the folder is checked before the token is fetched.
    EXPECT_TRUE(speech_.Requests().empty());
    EXPECT_TRUE(token_.Requests().empty());
    // The regular file must keep its content, so the job neither replaced it nor turned it into a
    // folder.
    EXPECT_EQ(ReadFile(regularFile), "not a folder");
    ExpectOnlyTheEarlierFile();
  }
}

// The file's folder goes to the file system as it is: a name GBK cannot write neither
// loses the audio nor sends it into the folder that the name's GBK form would name.
TEST_F(JobFaults, FolderNamesOutsideGbkGetTheirAudio) {
  for (const std::string name : {"Søren", "한글", "😀", "Søren-한글-😀"}) {
    SCOPED_TRACE(name);
    Reset();
    const std::filesystem::path folder = dir_ / name;
    // The folder a lossy ANSI round trip would produce; it is created so that a job which converts
    // the name would find it and write there.
    const std::filesystem::path lookalike = dir_ / AnsiToUtf8(Utf8ToAnsi(name)).str();  // "S?ren", "??", ...
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(lookalike);
    programDirectory_ = folder.string();
    const JobReport report = Run();
    EXPECT_EQ(Caption(report), "语音生成完毕");
    // The plain name of kWhen is free in this folder, since the neighbour file lives in dir_, one
    // level up.
    EXPECT_EQ(report.outputFile, OutputFilePath(folder.string(), kWhen));
    EXPECT_EQ(ReadFile(report.outputFile), "ID3 audio");
    EXPECT_TRUE(std::filesystem::is_empty(lookalike));
  }
}

// A chunk in the middle that gives no audio: the others stay in the file, and the caption
// names the gap.
TEST_F(JobFaults, MiddleChunkRefusedKeepsTheOthersAndNamesTheGap) {
  // Queued replies answer requests in order, one each: the first and third chunks get audio and
  // the second a 502.
  speech_.QueueReply(AudioReply("one|"));
  speech_.QueueReply(ErrorReply("502 Bad Gateway", "busy"));
  speech_.QueueReply(AudioReply("three|"));
  // Three sentences of 1999 bytes, each ended by a full stop, make the three chunks that the
  // caption counts.
  const JobReport report = Run(Text(Repeat(Repeat("x", 1999) + kGbkFullStop, 3)));
  EXPECT_EQ(Caption(report), "语音生成失败：第2段失败（共3段），文件不完整");
  EXPECT_EQ(AnsiToUtf8(DescribeOutcome(report.outcome)).str(), "第2段失败（共3段）：busy");
  // The file is still reported, because it holds the audio of the chunks that succeeded.
  EXPECT_EQ(report.outputFile, (dir_ / JobFileName()).string());
  const std::map<std::string, std::string> expected = {{NeighbourName(), kEarlierAudio}, {JobFileName(), "one|three|"}};
  EXPECT_EQ(Files(dir_), expected);
}

// A tmpfs of a few pages over a directory, unmounted again; mounting needs privileges.
class SmallTmpfs {
 public:
  SmallTmpfs(const std::filesystem::path& at, const char* size) : at_(at) {
    const std::string options = std::string("size=") + size;
    // The size option caps the mount; nosuid and nodev keep the scratch mount from granting
    // anything.
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    // errno is captured at once, because later library calls may overwrite it before error() is
    // asked.
    error_ = mounted_ ? 0 : errno;
  }
  ~SmallTmpfs() {
    // A lazy detach lets the unmount succeed even if something still has a file open on it.
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;
  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] std::string error() const { return std::strerror(error_); }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
  int error_ = 0;
};

TEST_F(JobFaults, FullDiskKeepsNoPartOfAReplyAndSparesTheEarlierFile) {
  // The mount hides whatever Reset wrote into dir_, so the neighbour file has to be written again
  // inside the tmpfs.
  const SmallTmpfs disk(dir_, "64k");
  LIRATO_NEEDS_PRIVILEGE(disk.mounted(), "cannot mount a small tmpfs here: " << disk.error());
  const std::string earlier(16 * 1024, 'e');  // four of the sixteen pages
  WriteFile(NeighbourPath(), earlier);

  {
    SCOPED_TRACE("one request whose audio does not fit");
    // A 100 KiB reply cannot fit in the 48 KiB left beside the 16 KiB neighbour, and no part of it
    // may remain.
    speech_.SetResponder([](const RecordedRequest&) { return AudioReply(std::string(100 * 1024, 'a')); });
    const JobReport report = Run();
    EXPECT_EQ(Caption(report), "语音生成失败：文件无法写入：磁盘已满");
    const std::map<std::string, std::string> expected = {{NeighbourName(), earlier}};
    EXPECT_EQ(Files(dir_), expected);
  }
  {
    SCOPED_TRACE("chunks, the third of which does not fit");
    // The 16 KiB neighbour plus two 20 KiB chunks is 56 KiB and fits in 64 KiB; the third would
    // make 76 KiB, so only it is lost.
    for (char c : {'1', '2', '3'}) speech_.QueueReply(AudioReply(std::string(20 * 1024, c)));
    const JobReport report = Run(Text(Repeat(Repeat("x", 1999) + kGbkFullStop, 3)));
    EXPECT_EQ(Caption(report), "语音生成失败：文件无法写入：磁盘已满，第3段失败（共3段），文件不完整");
    const std::map<std::string, std::string> expected = {
        {NeighbourName(), earlier}, {JobFileName(), std::string(20 * 1024, '1') + std::string(20 * 1024, '2')}};
    EXPECT_EQ(Files(dir_), expected);
    EXPECT_EQ(report.outputFile, (dir_ / JobFileName()).string());
  }
}

// The bytes of a large reply, made piece by piece on both sides.
char LargeReplyByte(std::size_t offset) { return static_cast<char>((offset * 2654435761u) >> 13); }

// A speech endpoint that streams one reply of any size from a small buffer, so that the
// memory the test measures is the client's alone.
class LargeReplyServer {
 public:
  // ListenOnLoopback fills port_ before the serving thread starts, so HostPort is usable right
  // after construction.
  LargeReplyServer(std::size_t size, std::string type) : size_(size), type_(std::move(type)) {
    listener_ = testing::ListenOnLoopback(&port_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LargeReplyServer() {
    // stop_ is set before the join so that the serving loop and the reader's and writer's waits,
    // which are all given stop_, can end.
    stop_ = true;
    thread_.join();
  }
  LargeReplyServer(const LargeReplyServer&) = delete;
  LargeReplyServer& operator=(const LargeReplyServer&) = delete;
  [[nodiscard]] std::string HostPort() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Serves each connection one request and one reply, then shuts the socket; the Connection: close
  // header tells the client not to reuse it.
  void Serve() {
    while (!stop_) {
      testing::Fd fd = testing::AcceptOne(listener_);
      if (!fd.valid()) continue;
      testing::Stream stream(std::move(fd), nullptr);
      testing::MessageReader reader(stream, stop_);
      const auto request = reader.Read(testing::MessageReader::Kind::kRequest);
      // A request that was cut off gets no answer; the loop goes back to accepting.
      if (!request || !request->complete) continue;
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: " + type_ +
                               "\r\nContent-Length: " + std::to_string(size_) + "\r\nConnection: close\r\n\r\n";
      bool ok = stream.WriteAll(head, stop_);
      std::string piece;
      // At most 64 KiB is generated at a time from LargeReplyByte, so the server's memory stays
      // small whatever size_ is; a failed write ends the reply.
      for (std::size_t offset = 0; ok && offset < size_; offset += piece.size()) {
        piece.resize(std::min<std::size_t>(64 * 1024, size_ - offset));
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = LargeReplyByte(offset + i);
        ok = stream.WriteAll(piece, stop_);
      }
      stream.Shutdown();
    }
  }

  std::size_t size_;
  std::string type_;
  uint16_t port_ = 0;
  testing::Fd listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Peak resident memory in KiB since the last ResetPeakResident, from /proc/self/status.
long StatusKiB(const char* field) {
  // Returns the number after the field name, read by stol, which skips the leading spaces and
  // stops at the unit; -1 when the field is absent.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}
bool ResetPeakResident() {
  // Writing 5 to clear_refs resets the kernel's peak resident size, so VmHWM afterwards measures
  // only what the job adds.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  // False when the write failed, for example where the file is missing or not writable; the memory
  // bound is then skipped.
  return static_cast<bool>(clear);
}

// The first offset at which the file differs from the large reply, or nullopt.
std::optional<std::size_t> FirstDifference(const std::filesystem::path& path, std::size_t size) {
  // Reads in 1 MiB blocks and checks each byte against LargeReplyByte; a longer file fails at
  // offset size, a shorter one at its own length.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  std::size_t offset = 0;
  while (in) {
    in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    for (std::size_t i = 0; i < got; ++i) {
      if (offset + i >= size || buffer[i] != LargeReplyByte(offset + i)) return offset + i;
    }
    offset += got;
  }
  return offset == size ? std::nullopt : std::optional<std::size_t>(offset);
}

TEST_F(JobFaults, FiftyMebibyteReplyIsWrittenWholeOrRefusedWhole) {
  // 50 << 20 is 52,428,800 bytes.
  constexpr std::size_t kSize = 50u << 20;
  {
    SCOPED_TRACE("audio");
    const LargeReplyServer server(kSize, "audio/mp3");
    speechHost_ = Text(server.HostPort());
    // Read before the peak is reset, so the growth is measured from the resident size the process
    // already had.
    const long before = StatusKiB("VmRSS:");
    const bool peakReset = ResetPeakResident();
    const JobReport report = Run();
    const long peak = StatusKiB("VmHWM:");
    EXPECT_EQ(Caption(report), "语音生成完毕");
    ASSERT_EQ(report.outputFile, (dir_ / JobFileName()).string());
    EXPECT_EQ(std::filesystem::file_size(report.outputFile), kSize);
    EXPECT_EQ(FirstDifference(report.outputFile, kSize), std::nullopt);
    EXPECT_EQ(ReadFile(NeighbourPath()), kEarlierAudio);
    // The reply is held whole before it is written; growing it may briefly need twice that.
    RecordProperty("peak_growth_kib", static_cast<int>(peak - before));
    if (!kSanitized && peakReset && before > 0 && peak > 0) {
      // The bound is three times the reply, 153,600 KiB: the whole reply held in memory plus a
      // possible reallocation while it grows.
      EXPECT_LT(peak - before, static_cast<long>(3 * kSize / 1024)) << "KiB beyond the resident size before the job";
    }
    // Removed so that the text case below can expect only the neighbour file.
    std::filesystem::remove(report.outputFile);
  }
  {
    SCOPED_TRACE("text");
    const LargeReplyServer server(kSize, "text/plain");
    speechHost_ = Text(server.HostPort());
    const JobReport report = Run();
    // A 50 MiB reply with a text type is refused whole: no file is left.
    EXPECT_EQ(Caption(report), "语音生成失败：服务拒绝");
    ExpectOnlyTheEarlierFile();
  }
}

// Closing the window stops the worker: a running job ends wherever it waits, keeping the
// whole chunks it wrote and nothing of a reply still on its way.
TEST_F(JobFaults, ClosingTheWindowMidJobEndsItWithinASecondKeepingWholeChunks) {
  struct Case {
    const char* name;
    std::function<void(JobFaults&)> arrange;
    Text text;
    // Returns false when the job never got to that point within its wait, which stops the case.
    std::function<bool(JobFaults&)> midJob;  // true once the job is where the window closes
    std::optional<std::string> kept;         // the job's file afterwards; nullopt: none
  };
  const auto speechAnswers = [](ScriptedReply reply) {
    return [reply](JobFaults& t) { t.speech_.SetResponder([reply](const RecordedRequest&) { return reply; }); };
  };
  const auto speechRequests = [](std::size_t n) {
    // Ready once the speech endpoint has seen n requests, meaning the job is waiting on the n-th
    // reply.
    return [n](JobFaults& t) { return t.speech_.WaitForRequests(n, 10s); };
  };
  const std::vector<Case> cases = {
      {"token request unanswered",
       [](JobFaults& t) { t.token_.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; }); },
       Gbk("你好"), [](JobFaults& t) { return t.token_.WaitForRequests(1, 10s); }, std::nullopt},
      {"speech request unanswered", speechAnswers({.neverReply = true}), Gbk("你好"), speechRequests(1), std::nullopt},
      {"reply dripping a byte a second under the default stall limit",
       [&](JobFaults& t) {
         // Default limits, so the one-second stall limit cannot end the job before the window
         // closes.
         InitTransport({.caFile = testing::GetTestCertificates().caFile});
         speechAnswers({.headers = {{"Content-Type", "audio/mp3"}}, .body = "ID3 audio", .drip = 1s})(t);
       },
       Gbk("你好"),
       [](JobFaults& t) {
         if (!t.speech_.WaitForRequests(1, 10s)) return false;
         // By then a byte or two of the reply has arrived, so the job is reading a reply and not
         // waiting to connect.
         std::this_thread::sleep_for(1500ms);
         return true;
       },
       std::nullopt},
      {"between two chunks", [](JobFaults&) {}, Text(Repeat(Repeat("x", 1999) + kGbkFullStop, 3)),
       [](JobFaults& t) {
         if (!t.speech_.WaitForRequests(1, 10s)) return false;
         // The first chunk's audio is in the file; the pause after it has begun.
         const auto deadline = Clock::now() + 10s;
         // The file holding exactly one chunk's audio shows that the first chunk was written and
         // the second not yet requested.
         while (ReadFile(t.dir_ / t.JobFileName()).value_or("") != "ID3 audio" && Clock::now() < deadline) {
           std::this_thread::sleep_for(5ms);
         }
         return Clock::now() < deadline;
       },
       "ID3 audio"},
      {"second chunk unanswered",
       [](JobFaults& t) {
         // Only the first request gets the queued audio; the responder then leaves every later
         // request unanswered.
         t.speech_.QueueReply(AudioReply("one|"));
         t.speech_.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
       },
       Text(Repeat(Repeat("x", 1999) + kGbkFullStop, 3)), speechRequests(2), "one|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    c.arrange(*this);
    std::mutex mutex;
    std::vector<JobReport> reports;
    JobObserver observer;
    observer.finished = [&](const JobReport& report) {
      std::lock_guard lock(mutex);
      reports.push_back(report);
    };
    // Captures the environment after arrange, so the case's hosts and transport apply to this
    // worker's job.
    SynthesisWorker worker(handOver_, Environment(), observer);
    ASSERT_TRUE(worker.Start());
    handOver_.ReplaceBodyText(c.text);
    handOver_.RequestSynthesis();
    ASSERT_TRUE(c.midJob(*this));
    {
      std::lock_guard lock(mutex);
      // The job must still be running here, or the stop would not be tested mid-job.
      EXPECT_TRUE(reports.empty()) << "the job ended before the window closed";
    }

    const auto start = Clock::now();
    worker.Stop();
    // The job waits on hosts that never answer, so ending within a second means that Stop reached
    // it wherever it waited rather than letting a time-out expire.
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_FALSE(worker.Running());
    // A cancelled job still reports once through the observer.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].outcome.status, SynthesisStatus::Cancelled);
    std::map<std::string, std::string> expected = {{NeighbourName(), kEarlierAudio}};
    if (c.kept) {
      // Whole chunks written before the stop stay in the job's own file, reported as its output.
      EXPECT_EQ(reports[0].outputFile, (dir_ / JobFileName()).string());
      expected[JobFileName()] = *c.kept;
    } else {
      EXPECT_EQ(reports[0].outputFile, "");
    }
    EXPECT_EQ(Files(dir_), expected);
  }
}

}  // namespace
}  // namespace lirato
