// The installed copy: `cmake --install` into a staging prefix, then the installed units'
// service run under systemd-socket-activate, which listens on both addresses and starts the
// service on the first connection, as systemd does for a user. A job of the speech client,
// trusting the installed CA, goes through both sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/transport_settings.h"
#include "speech/output_file.h"
#include "speech/synthesize_to_file.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

extern char** environ;

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

const std::filesystem::path kPrefix = LIRATO_STAGING_PREFIX;

// Values of every "key=" line of an installed unit file, in order.
std::vector<std::string> UnitValues(const std::filesystem::path& unit, const std::string& key) {
  std::ifstream in(unit);
  std::vector<std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) values.push_back(line.substr(key.size() + 1));
  }
  return values;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A port of 127.0.0.1 that is free now: bound and let go.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  ::close(fd);
  return port;
}

bool Accepting(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A child process, ended with SIGTERM (then SIGKILL) when the test ends.
class Child {
 public:
  Child(const std::vector<std::string>& words, const std::filesystem::path& log) {
    std::vector<char*> argv;
    for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  [[nodiscard]] bool Running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

 private:
  pid_t pid_ = -1;
};

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(InstalledService, InstallsTheServiceItsCertificatesAndUnitsButNeverTheCaKey) {
  const std::filesystem::path data = kPrefix / "share" / "lirato";
  std::vector<std::string> files = {"bin/lirato-speech-service", "share/lirato/ca.pem", "share/lirato/server.pem",
                                    "share/lirato/pinyin.dict",
                                    "share/lirato/server.key", "share/systemd/user/lirato-speech-service.socket",
                                    "share/systemd/user/lirato-speech-service.service"};
  if (LIRATO_INSTALLS_PROGRAM) files.insert(files.end(), {"bin/lirato", "share/applications/lirato.desktop"});
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(std::filesystem::is_regular_file(kPrefix / file));
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kPrefix)) {
    EXPECT_NE(entry.path().filename(), "ca.key") << entry.path();
  }
  // The installed program finds the installed CA beside itself.
  EXPECT_TRUE(std::filesystem::is_regular_file(kPrefix / "bin" / LIRATO_INSTALLED_CA_FILE));
  EXPECT_TRUE(std::filesystem::equivalent(kPrefix / "bin" / LIRATO_INSTALLED_CA_FILE, data / "ca.pem"));

  const auto unitDir = kPrefix / "share" / "systemd" / "user";
  EXPECT_EQ(UnitValues(unitDir / "lirato-speech-service.socket", "ListenStream"),
            (std::vector<std::string>{"127.0.0.1:18443", "127.0.0.1:18080"}));
  const auto execStart = UnitValues(unitDir / "lirato-speech-service.service", "ExecStart");
  ASSERT_EQ(execStart.size(), 1u);
  EXPECT_EQ(Words(execStart[0]).at(0), (kPrefix / "bin" / "lirato-speech-service").string());
}

TEST(InstalledService, SocketActivatedServiceRunsAJobThroughBothSockets) {
  const auto unitDir = kPrefix / "share" / "systemd" / "user";
  const auto listen = UnitValues(unitDir / "lirato-speech-service.socket", "ListenStream");
  const auto execStart = UnitValues(unitDir / "lirato-speech-service.service", "ExecStart");
  ASSERT_EQ(listen.size(), 2u);
  ASSERT_EQ(execStart.size(), 1u);

  // The unit's addresses on ports of this test's own, in the unit's order: token, then speech.
  const int tokenPort = FreePort();
  const int speechPort = FreePort();
  ASSERT_GT(tokenPort, 0);
  ASSERT_GT(speechPort, 0);
  ASSERT_NE(tokenPort, speechPort);
  std::vector<std::string> words = {"systemd-socket-activate", "--listen=127.0.0.1:" + std::to_string(tokenPort),
                                    "--listen=127.0.0.1:" + std::to_string(speechPort)};
  for (const std::string& word : Words(execStart[0])) words.push_back(word);

  TempDirectory scratch;
  const auto log = scratch.path() / "service.log";
  Child activator(words, log);
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  bool listening = false;
  while (!listening && activator.Running() && std::chrono::steady_clock::now() < deadline) {
    // systemd-socket-activate's own log line: it listens, and starts nothing until a connection.
    listening = ReadAll(log).find(std::to_string(speechPort)) != std::string::npos;
    if (!listening) std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(listening) << ReadAll(log);
  EXPECT_EQ(ReadAll(log).find("token-port="), std::string::npos) << "the service started before any connection";

  // The first connection starts the service; the client trusts the installed CA.
  InitTransport({.caFile = (kPrefix / "share" / "lirato" / "ca.pem").string()});
  SynthesisOptions options;
  options.tokenHost = Text("127.0.0.1:" + std::to_string(tokenPort));
  options.speechHost = Text("127.0.0.1:" + std::to_string(speechPort));
  OutputFile file = OutputFile::Reserve(scratch.str(), {2019, 9, 5, 14, 7, 9});
  ASSERT_TRUE(file.IsOpen());
  const SynthesisOutcome outcome = SynthesizeToFile(file, Gbk("你好，世界。"), options);
  EXPECT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str() << "\n" << ReadAll(log);
  EXPECT_GT(file.Size(), 1000);
  EXPECT_TRUE(Accepting(tokenPort));
  EXPECT_TRUE(activator.Running());
  // It answered on the sockets it was given and bound no port of its own.
  EXPECT_NE(ReadAll(log).find("token-port=" + std::to_string(tokenPort) + " speech-port=" + std::to_string(speechPort)),
            std::string::npos)
      << ReadAll(log);
}

}  // namespace
}  // namespace lirato::testing
