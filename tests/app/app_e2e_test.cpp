// The program end to end: the real start-up, window, worker, speech client and transport,
// built with its hosts and CA pointed at recording servers, driven by a scripted user.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/app/port_relay.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"

extern char** environ;

namespace lirato {
namespace {

using namespace std::chrono_literals;
using testing::PortRelay;
using testing::ReadFile;
using testing::RecordingServer;
using testing::ScriptedReply;
using testing::TempDirectory;

struct ProgramRun {
  int exitStatus = -1;
  std::string output;
  bool timedOut = false;
};

// Runs program with no arguments, collecting its standard output, for at most timeout.
ProgramRun RunProgram(const std::string& program, std::chrono::seconds timeout) {
  ProgramRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return run;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) {
      run.timedOut = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd ready{pipeFds[0], POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ProgramEndToEnd, PastedTextBecomesAnMp3BesideTheProgram) {
  // The program trusts the CA file compiled into it: the fixtures' own.
  ASSERT_EQ(testing::GetTestCertificates().caFile, std::string(LIRATO_E2E_CA_FILE));

  RecordingServer tokenServer(RecordingServer::Options{.tls = true});
  tokenServer.SetResponder([](const testing::RecordedRequest&) {
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = R"({"access_token":"e2e-token-1","expires_in":2592000})";
    return reply;
  });
  RecordingServer speechServer;
  const std::string audio = "ID3\x03\x00 end-to-end audio bytes";
  speechServer.SetResponder([&](const testing::RecordedRequest&) {
    ScriptedReply reply;
    reply.headers = {{"Content-Type", "audio/mp3"}};
    reply.body = audio;
    return reply;
  });
  PortRelay tokenRelay(LIRATO_E2E_TOKEN_PORT, tokenServer.Port());
  PortRelay speechRelay(LIRATO_E2E_SPEECH_PORT, speechServer.Port());
  // The ports lie below the range the kernel hands out to client sockets, and no other
  // test uses them; failing here means something outside the suite holds them.
  ASSERT_TRUE(tokenRelay.Listening()) << "port " << LIRATO_E2E_TOKEN_PORT << " is taken";
  ASSERT_TRUE(speechRelay.Listening()) << "port " << LIRATO_E2E_SPEECH_PORT << " is taken";

  // The program writes beside itself, so it runs from a folder of its own.
  TempDirectory dir;
  const std::filesystem::path program = dir.path() / "lirato";
  std::filesystem::copy_file(LIRATO_E2E_PROGRAM, program);

  const ProgramRun run = RunProgram(program.string(), 60s);
  ASSERT_FALSE(run.timedOut) << run.output;
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_NE(run.output.find("caption: 语音生成完毕\n"), std::string::npos) << run.output;

  const std::filesystem::path expectedPrefix = dir.path() / "yuyin";
  std::vector<std::filesystem::path> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".mp3") written.push_back(entry.path());
  }
  ASSERT_EQ(written.size(), 1u) << run.output;
  EXPECT_EQ(written[0].string().rfind(expectedPrefix.string(), 0), 0u);
  EXPECT_EQ(ReadFile(written[0]), audio);
  EXPECT_NE(run.output.find("status bar: " + written[0].string()), std::string::npos) << run.output;

  ASSERT_GE(tokenServer.Requests().size(), 1u);
  const auto token = tokenServer.Requests()[0];
  EXPECT_TRUE(token.tls);
  EXPECT_EQ(token.method, "GET");
  EXPECT_EQ(token.target.rfind("/oauth/2.0/token?grant_type=", 0), 0u) << token.target;

  ASSERT_EQ(speechServer.Requests().size(), 1u);
  const auto speech = speechServer.Requests()[0];
  EXPECT_EQ(speech.method, "POST");
  EXPECT_EQ(speech.target, "/text2audio");
  // "你好，世界。端到端测试", its UTF-8 bytes percent-encoded one by one.
  const std::string encoded =
      "%E4%BD%A0%E5%A5%BD%EF%BC%8C%E4%B8%96%E7%95%8C%E3%80%82%E7%AB%AF%E5%88%B0%E7%AB%AF%E6%B5%8B%E8%AF%95";
  EXPECT_EQ(speech.body, "tex=" + encoded + "&lan=zh&cuid=torvy&ctp=1&spd=5&pit=5&vol=5&per=111&aue=3&tok=e2e-token-1");
}

}  // namespace
}  // namespace lirato
