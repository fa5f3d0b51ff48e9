// The installed copy: `cmake --install` into a staging prefix, then the installed units'
// service run under systemd-socket-activate, which listens on both addresses and starts the
// service on the first connection, as systemd does for a user. A job of the speech client,
// trusting the installed CA, goes through both sockets.
#include <gtest/gtest.h>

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
#include "tests/support/child_process.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_directory.h"
#include "text/code_page.h"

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

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(InstalledService, InstallsTheServiceItsCertificatesUnitsAndManualsButNeverTheCaKey) {
  const std::filesystem::path data = kPrefix / "share" / "lirato";
  std::vector<std::string> files = {"bin/lirato-speech-service", "share/lirato/ca.pem", "share/lirato/server.pem",
                                    "share/lirato/pinyin.dict",
                                    "share/lirato/server.key", "share/systemd/user/lirato-speech-service.socket",
                                    "share/systemd/user/lirato-speech-service.service",
                                    "share/man/man8/lirato-speech-service.8", "bin/lirato-speak",
                                    "share/man/man1/lirato-speak.1"};
  if (LIRATO_INSTALLS_PROGRAM) {
    files.insert(files.end(), {"bin/lirato", "share/applications/lirato.desktop",
                               "share/metainfo/com.torvy.lirato.metainfo.xml", "share/man/man1/lirato.1",
                               "share/icons/hicolor/scalable/apps/lirato.svg",
                               "share/icons/hicolor/48x48/apps/lirato.png",
                               "share/icons/hicolor/256x256/apps/lirato.png"});
  }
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
  const int tokenPort = FreeLoopbackPort();
  const int speechPort = FreeLoopbackPort();
  ASSERT_GT(tokenPort, 0);
  ASSERT_GT(speechPort, 0);
  ASSERT_NE(tokenPort, speechPort);
  std::vector<std::string> words = {"systemd-socket-activate", "--listen=127.0.0.1:" + std::to_string(tokenPort),
                                    "--listen=127.0.0.1:" + std::to_string(speechPort)};
  for (const std::string& word : Words(execStart[0])) words.push_back(word);

  TempDirectory scratch;
  const auto log = scratch.path() / "service.log";
  ChildProcess activator(words, log);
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
  EXPECT_TRUE(AcceptsOnLoopback(tokenPort));
  EXPECT_TRUE(activator.Running());
  // It answered on the sockets it was given and bound no port of its own.
  EXPECT_NE(ReadAll(log).find("token-port=" + std::to_string(tokenPort) + " speech-port=" + std::to_string(speechPort)),
            std::string::npos)
      << ReadAll(log);
}

}  // namespace
}  // namespace lirato::testing
