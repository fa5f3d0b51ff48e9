// deploy/nginx.conf in front of two service instances on 127.0.0.1: the project's client
// runs a job through it, its requests reach both instances, and the MP3 decodes whole.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>

#include "net/transport_settings.h"
#include "speech/synthesize_to_file.h"
#include "tests/service/audio_check.h"
#include "tests/service/service_load.h"
#include "tests/service/service_process.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

// posix_spawn takes the environment as an argument, and POSIX leaves declaring environ to the
// program, so the child gets this process's environment through it.
extern char** environ;

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

// A missing or unreadable file gives an empty string, so a failure message can append a log that
// nginx never wrote without failing itself.
std::string ReadWhole(const std::filesystem::path& path) { return ReadFile(path).value_or(""); }

// A port that was free a moment ago.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // sin_port stays 0 from the value-initialization, which asks the kernel for any unused port on
  // bind; getsockname then reports the one it picked.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  // Stays 0 when bind or getsockname failed.
  return port;
}

// A completed connect on loopback means something listens on the port; the socket is closed at
// once, so each call makes one short connection.
bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// The shipped configuration with the example ports swapped for the test's, its files kept
// in a directory of the test's own and every request logged with the instance it went to.
std::string TestConfiguration(const std::map<std::string, int>& ports, const std::filesystem::path& directory) {
  std::string text = ReadWhole(LIRATO_SOURCE_DIR "/deploy/nginx.conf");
  for (const auto& [example, port] : ports) {
    text = std::regex_replace(text, std::regex("127\\.0\\.0\\.1:" + example + ";"),
                              "127.0.0.1:" + std::to_string(port) + ";");
  }
  const std::string d = directory.string();
  // pid and error_log are put before the whole text, at the main level, so nginx writes both into
  // the test directory rather than its default locations.
  text = "pid " + d + "/nginx.pid;\nerror_log " + d + "/error.log;\n" + text;
  text = std::regex_replace(text, std::regex("http \\{"),
                            "http {\n    log_format upstream '$request $status $upstream_addr';\n"
                            "    access_log " + d + "/access.log upstream;\n"
                            "    client_body_temp_path " + d + "/body;\n    proxy_temp_path " + d + "/proxy;\n"
                            "    fastcgi_temp_path " + d + "/fastcgi;\n    uwsgi_temp_path " + d + "/uwsgi;\n"
                            "    scgi_temp_path " + d + "/scgi;\n");
  return text;
}

// Owns one nginx child process; copying is deleted so exactly one destructor signals and reaps it.
class Nginx {
 public:
  Nginx(const std::filesystem::path& configuration, const std::filesystem::path& prefix) {
    // "-p" sets the prefix, "-c" the configuration, and "-g daemon off;" keeps nginx in the
    // foreground, so the spawned pid is the process to stop and reap.
    std::vector<std::string> words{LIRATO_NGINX_PROGRAM, "-p", prefix.string(), "-c", configuration.string(),
                                   "-g", "daemon off;"};
    std::vector<char*> argv;
    // posix_spawn wants mutable char pointers; words must outlive the call because argv points
    // into its strings.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // posix_spawn does not search PATH, so the program macro must hold a path; on failure pid_ is
    // -1, so Spawned() is false and the destructor does nothing.
    if (::posix_spawn(&pid_, words[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Nginx() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGQUIT);
    for (int i = 0; i < 100 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
    // Still running after the wait: SIGKILL, then a blocking waitpid so no zombie is left; if the
    // loop already reaped it, waitpid returns -1 here, not 0, and nothing is sent.
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Nginx(const Nginx&) = delete;
  Nginx& operator=(const Nginx&) = delete;
  // Only says the spawn succeeded, not that nginx listens; the test polls Accepts for that.
  [[nodiscard]] bool Spawned() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

TEST(BehindNginx, AClientJobIsBalancedOverTwoInstancesAndItsMp3DecodesWhole) {
  // Declared first, so it is destroyed last, after nginx and both instances have stopped.
  TempDirectory directory;
  const auto key = directory.path() / "token.key";
  WriteFile(key, "0123456789abcdef0123456789abcdef");
  // Both instances are given the same key file.
  ServiceProcess first({"--workers=1", "--token-key=" + key.string()});
  ServiceProcess second({"--workers=1", "--token-key=" + key.string()});
  ASSERT_TRUE(first.Started() && second.Started());

  // Both ports for nginx's own listeners are picked before the configuration is written, since
  // they go into it.
  const int speechPort = FreePort();
  const int tokenPort = FreePort();
  const auto configuration = directory.path() / "nginx.conf";
  // 18080 and 18443 become nginx's listeners, the ports the client dials; the other four become
  // the two instances' speech and token ports.
  WriteFile(configuration, TestConfiguration({{"18080", speechPort},
                                                     {"18081", first.SpeechPort()},
                                                     {"18082", second.SpeechPort()},
                                                     {"18443", tokenPort},
                                                     {"18444", first.TokenPort()},
                                                     {"18445", second.TokenPort()}},
                                                    directory.path()));
  Nginx nginx(configuration, directory.path());
  ASSERT_TRUE(nginx.Spawned());
  // Polls up to 100 × 50 ms = 5 s until both listeners accept.
  for (int i = 0; i < 100 && !(Accepts(speechPort) && Accepts(tokenPort)); ++i) std::this_thread::sleep_for(50ms);
  // On failure the nginx error log is printed to show why it did not start.
  ASSERT_TRUE(Accepts(speechPort) && Accepts(tokenPort)) << ReadWhole(directory.path() / "error.log");

  // Long enough for several chunks, so that several requests go through.
  std::string text;
  while (Gbk(text).size() < 5000) text += "春天来了花儿都开了小鸟在树上唱歌。";
  // The client's transport trusts ServiceCaFile() when it connects.
  InitTransport({.caFile = ServiceCaFile()});
  SynthesisOptions options;
  // Both hosts point at nginx, never at an instance, so each request of the job passes through the
  // balancer.
  options.tokenHost = Text("127.0.0.1:" + std::to_string(tokenPort));
  options.speechHost = Text("127.0.0.1:" + std::to_string(speechPort));
  const auto output = directory.path() / "job.mp3";
  // The text is passed as GBK bytes, the same encoding whose size the loop above measured.
  const SynthesisOutcome outcome = SynthesizeToFile(Text(output.string()), Gbk(text), options);
  ASSERT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str();
  // At least two chunks, so there are at least two requests to spread.
  EXPECT_GE(outcome.totalChunks, 2);

  const std::string audio = ReadWhole(output);
  // CheckMp3Frames reports nothing, an empty string, when it finds no problem in the frames.
  EXPECT_EQ(CheckMp3Frames(audio), "");
  const DecodedAudio decoded = DecodeAudio(audio, "3");
  EXPECT_TRUE(decoded.decoded) << decoded.diagnostics;

  // nginx writes its access log line once the reply has gone out.
  std::this_thread::sleep_for(300ms);
  const std::string log = ReadWhole(directory.path() / "access.log");
  int served = 0;
  const std::string line = "POST /text2audio HTTP/1.1 200 ";
  // Counts each successful synthesis line once: the search restarts one byte past the last match.
  for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++served;
  // The count is printed and recorded as a test property, so it shows in the console and in the
  // XML report.
  std::printf("requests served through nginx: %d\n", served);
  ::testing::Test::RecordProperty("requests_through_nginx", std::to_string(served));
  // One logged request per chunk.
  EXPECT_EQ(served, outcome.totalChunks);
  // Each instance's speech address appears in the log at least once, so nginx sent requests to
  // both.
  for (const int port : {first.SpeechPort(), second.SpeechPort()}) {
    SCOPED_TRACE(port);
    EXPECT_NE(log.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace lirato::testing
