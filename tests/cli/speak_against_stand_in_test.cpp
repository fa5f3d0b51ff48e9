// lirato-speak against a recording stand-in for the speech endpoint, for what the real
// service cannot be made to do on cue: hold a chunk while a signal arrives. The token host
// is a port nobody listens on: the requests then go out with an empty token, and a job whose
// every request gives audio still succeeds, as in the window.
#include <signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/cli/speak_process.h"
#include "tests/support/command_output.h"
#include "tests/support/loopback_port.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wav_audio.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kGbkFullStop[] = "\xA1\xA3";

// Five pieces of 1999 bytes: each takes its chunk past 2000 bytes alone, so five chunks.
std::string FiveChunkText() {
  std::string text;
  for (int i = 0; i < 5; ++i) text += std::string(1999, static_cast<char>('a' + i)) + kGbkFullStop;
  return text;
}

ScriptedReply Audio(std::string body) {
  return ScriptedReply{.headers = {{"Content-Type", "audio/mp3"}}, .body = std::move(body)};
}

class SpeakAgainstStandIn : public ::testing::Test {
 protected:
  std::vector<std::string> Speak(std::vector<std::string> args) const {
    args.insert(args.begin(),
                {"--token-host", "127.0.0.1:" + std::to_string(deadPort_), "--speech-host", speech_.HostPort()});
    return args;
  }

  const int deadPort_ = FreeLoopbackPort();
  RecordingServer speech_;
  TempDirectory dir_;
};

TEST_F(SpeakAgainstStandIn, AStopSignalKeepsTheWholeChunksWritten) {
  struct Case {
    const char* what;
    int signal;
    int heldChunk;  // the chunk the stand-in never answers; the signal comes while it waits
    int status;
    std::optional<std::string> file;  // nullopt: no file left
  };
  const std::vector<Case> cases = {
      {"SIGINT after chunk 2 of 5", SIGINT, 3, 130, "chunk-1;chunk-2;"},
      {"SIGTERM after chunk 2 of 5", SIGTERM, 3, 143, "chunk-1;chunk-2;"},
      {"SIGINT before any audio: the empty file goes", SIGINT, 1, 130, std::nullopt},
  };
  ASSERT_GT(deadPort_, 0);
  WriteFile(dir_.path() / "book.txt", FiveChunkText());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    speech_.ClearRequests();
    std::filesystem::remove(dir_.path() / "book.mp3");
    auto answered = std::make_shared<std::atomic<int>>(0);
    speech_.SetResponder([held = c.heldChunk, answered](const RecordedRequest&) {
      const int chunk = ++*answered;
      if (chunk >= held) return ScriptedReply{.neverReply = true};
      return Audio("chunk-" + std::to_string(chunk) + ";");
    });
    SpeakProcess speak(Speak({"book.txt"}), {.folder = dir_.str()});
    ASSERT_TRUE(speak.Started());
    ASSERT_TRUE(speech_.WaitForRequests(static_cast<std::size_t>(c.heldChunk), 30s));
    speak.Signal(c.signal);
    // At once: the held request is abandoned, not waited out.
    EXPECT_EQ(speak.Wait(5s), c.status) << speak.Stderr();
    EXPECT_EQ(ReadFile(dir_.path() / "book.mp3"), c.file);
    EXPECT_EQ(speech_.Requests().size(), static_cast<std::size_t>(c.heldChunk));
  }
}

TEST_F(SpeakAgainstStandIn, BadUsageExitsTwoWithTheUsageLine) {
  struct Case {
    std::vector<std::string> arguments;
    std::string firstLine;
  };
  const std::vector<Case> cases = {
      {{"--speed", "12", "a.txt"}, "lirato-speak: invalid value '12' for '--speed' (valid: 0 to 9)"},
      {{"--voice=robot"}, "lirato-speak: invalid value 'robot' for '--voice' (valid: default, standard-male, "
                          "standard-female, expressive-male, expressive-female)"},
      {{"--colour"}, "lirato-speak: unrecognized option '--colour'"},
      {{"a.txt", "-o"}, "lirato-speak: option '-o' requires a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstLine);
    const SpeakRun run = RunSpeak(c.arguments, {.folder = dir_.str()});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.err, c.firstLine + "\nUsage: lirato-speak [OPTION]... [FILE]... (see 'lirato-speak --help')\n");
    EXPECT_TRUE(run.out.empty());
  }
  EXPECT_TRUE(speech_.Requests().empty());
}

TEST_F(SpeakAgainstStandIn, HelpAndVersionGoToStandardOutput) {
  const SpeakRun help = RunSpeak({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: lirato-speak [OPTION]... [FILE]...\n")) << help.out;
  EXPECT_TRUE(help.err.empty());
  const SpeakRun version = RunSpeak({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_TRUE(version.out.starts_with("lirato-speak (Lirato) ")) << version.out;
}

TEST_F(SpeakAgainstStandIn, ARefusedReplyIsNeverWrittenAsAudio) {
  speech_.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.status = "500 Internal Server Error",
                         .headers = {{"Content-Type", "application/json"}},
                         .body = R"({"err_no":500,"err_msg":"busy"})"};
  });
  WriteFile(dir_.path() / "a.txt", "你好。");
  const SpeakRun run = RunSpeak(Speak({"a.txt"}), {.folder = dir_.str()});
  EXPECT_EQ(run.exitStatus, 1);
  // Without a token the reason is the token's, as the window says it.
  EXPECT_EQ(run.err, "lirato-speak: a.txt: no access token: service unreachable\n");
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "a.mp3"));
}

TEST_F(SpeakAgainstStandIn, WavIntoAPipeStatesAnOpenLengthAndHoldsEveryChunk) {
  speech_.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Type", "audio/wav"}}, .body = WavBytes(1600)};
  });
  WriteFile(dir_.path() / "two.txt", std::string(1999, 'a') + kGbkFullStop + std::string(1999, 'b') + kGbkFullStop);
  std::string command = "{ cd '" + dir_.str() + "' && LANG=C '" + LIRATO_SPEAK_PROGRAM + "'";
  for (const std::string& word : Speak({"--format=wav", "-o", "-", "two.txt"})) command += " '" + word + "'";
  const CommandOutput run = RunCommand(command + " | cat > joined.wav; }");
  ASSERT_EQ(run.exitStatus, 0) << run.output;
  const std::string joined = ReadFile(dir_.path() / "joined.wav").value_or("");
  const std::string one = WavBytes(1600);
  ASSERT_EQ(joined.size(), one.size() + 3200);
  EXPECT_EQ(joined.substr(4, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(joined.substr(40, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(joined.substr(44), one.substr(44) + one.substr(44));
  // A reader takes the samples up to the end: both chunks, 0.2 s.
  const CommandOutput stat = RunCommand("sox '" + (dir_.path() / "joined.wav").string() + "' -n stat");
  EXPECT_NE(stat.output.find("Length (seconds):      0.200000"), std::string::npos) << stat.output;
}

}  // namespace
}  // namespace lirato::testing
