// deploy/nginx.conf in front of two service instances on 127.0.0.1: the project's client
// runs a job through it, its requests reach both instances, and the MP3 decodes whole.
#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "net/transport_settings.h"
#include "speech/access_token.h"
#include "speech/synthesize_to_file.h"
#include "tests/service/audio_check.h"
#include "tests/service/service_load.h"
#include "tests/service/service_process.h"
#include "tests/support/child_process.h"
#include "tests/support/command_output.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

std::string ReadWhole(const std::filesystem::path& path) { return ReadFile(path).value_or(""); }

// The shipped configuration with the example ports swapped for the test's, its files kept
// in a directory of the test's own and every request logged with the instance it went to.
std::string TestConfiguration(const std::map<std::string, int>& ports, const std::filesystem::path& directory) {
  std::string text = ReadWhole(LIRATO_SOURCE_DIR "/deploy/nginx.conf");
  for (const auto& [example, port] : ports) {
    text = std::regex_replace(text, std::regex("127\\.0\\.0\\.1:" + example + ";"),
                              "127.0.0.1:" + std::to_string(port) + ";");
  }
  const std::string d = directory.string();
  text = "pid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n" + text;
  text = std::regex_replace(text, std::regex("http \\{"),
                            "http {\n    log_format upstream '$request $status $upstream_addr';\n"
                            "    access_log " + d + "/access.log upstream;\n"
                            "    client_body_temp_path " + d + "/body;\n    proxy_temp_path " + d + "/proxy;\n"
                            "    fastcgi_temp_path " + d + "/fastcgi;\n    uwsgi_temp_path " + d + "/uwsgi;\n"
                            "    scgi_temp_path " + d + "/scgi;\n");
  return text;
}

TEST(BehindNginx, AClientJobIsBalancedOverTwoInstancesAndItsMp3DecodesWhole) {
  TempDirectory directory;
  const auto key = directory.path() / "token.key";
  WritePrivateFile(key, "0123456789abcdef0123456789abcdef");
  // As the configuration's comments say: the instances run with a client list, here one
  // that lists the credentials this tree's client sends.
  const auto clients = directory.path() / "clients";
  WritePrivateFile(clients, std::string("office 0123456789abcdef0123\n") + kBuiltInClientId + " " +
                                kBuiltInClientSecret + "\n");
  const std::vector<std::string> arguments{"--workers=1", "--token-key=" + key.string(),
                                           "--clients=" + clients.string()};
  ServiceProcess first(arguments);
  ServiceProcess second(arguments);
  ASSERT_TRUE(first.Started() && second.Started());

  const int speechPort = FreeLoopbackPort();
  const int tokenPort = FreeLoopbackPort();
  const auto configuration = directory.path() / "nginx.conf";
  WriteFile(configuration, TestConfiguration({{"18080", speechPort},
                                                     {"18081", first.SpeechPort()},
                                                     {"18082", second.SpeechPort()},
                                                     {"18443", tokenPort},
                                                     {"18444", first.TokenPort()},
                                                     {"18445", second.TokenPort()}},
                                                    directory.path()));
  ChildProcess nginx({LIRATO_NGINX_PROGRAM, "-p", directory.path().string(), "-c", configuration.string(), "-g",
                     "daemon off;"},
                    {}, SIGQUIT);
  ASSERT_TRUE(nginx.Spawned());
  for (int i = 0; i < 100 && !(AcceptsOnLoopback(speechPort) && AcceptsOnLoopback(tokenPort)); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(AcceptsOnLoopback(speechPort) && AcceptsOnLoopback(tokenPort)) << ReadWhole(directory.path() / "error.log");

  // Long enough for several chunks, so that several requests go through.
  std::string text;
  while (Gbk(text).size() < 5000) text += "春天来了花儿都开了小鸟在树上唱歌。";
  InitTransport({.caFile = ServiceCaFile()});
  SynthesisOptions options;
  options.tokenHost = Text("127.0.0.1:" + std::to_string(tokenPort));
  options.speechHost = Text("127.0.0.1:" + std::to_string(speechPort));
  const auto output = directory.path() / "job.mp3";
  const SynthesisOutcome outcome = SynthesizeToFile(Text(output.string()), Gbk(text), options);
  ASSERT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str();
  EXPECT_GE(outcome.totalChunks, 2);

  const std::string audio = ReadWhole(output);
  EXPECT_EQ(CheckMp3Frames(audio), "");
  const DecodedAudio decoded = DecodeAudio(audio, "3");
  EXPECT_TRUE(decoded.decoded) << decoded.diagnostics;

  // nginx writes its access log line once the reply has gone out, which may be a moment
  // after the client has it.
  const std::string line = "POST /text2audio HTTP/1.1 200 ";
  std::string log;
  int served = 0;
  for (int i = 0; i < 50 && served < outcome.totalChunks; ++i) {
    if (i > 0) std::this_thread::sleep_for(100ms);
    log = ReadWhole(directory.path() / "access.log");
    served = 0;
    for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++served;
  }
  std::printf("requests served through nginx: %d\n", served);
  ::testing::Test::RecordProperty("requests_through_nginx", std::to_string(served));
  EXPECT_EQ(served, outcome.totalChunks);
  for (const int port : {first.SpeechPort(), second.SpeechPort()}) {
    SCOPED_TRACE(port);
    EXPECT_NE(log.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << log;
  }
}

// The commands in the configuration's comments that make the key and the client list,
// run in a directory of the test's own: they make files of mode 0600 that the service takes.
TEST(BehindNginx, TheCommentsCommandsMakePrivateFilesTheServiceTakes) {
  TempDirectory directory;
  const std::string configuration = ReadWhole(LIRATO_SOURCE_DIR "/deploy/nginx.conf");
  std::string commands = "set -e\n";
  const std::string marker = "#   (umask 077 && ";
  std::istringstream lines(configuration);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(marker, 0) != 0) continue;
    commands += std::regex_replace(line.substr(4), std::regex("/etc/lirato"), directory.str()) + "\n";
  }
  ASSERT_NE(commands.find("token.key"), std::string::npos) << commands;
  ASSERT_NE(commands.find("clients"), std::string::npos) << commands;
  const CommandOutput run = RunCommand(commands);
  ASSERT_EQ(run.exitStatus, 0) << commands << run.output;
  for (const char* name : {"token.key", "clients"}) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::stat((directory.path() / name).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
  }
  ServiceProcess service({"--workers=1", "--token-key=" + (directory.path() / "token.key").string(),
                          "--clients=" + (directory.path() / "clients").string()},
                         directory.path() / "stderr");
  EXPECT_TRUE(service.Started()) << ReadWhole(directory.path() / "stderr");
}

}  // namespace
}  // namespace lirato::testing
