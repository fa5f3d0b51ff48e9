// The built service where others could reach it: the built-in client credentials are
// public, so an address other than loopback needs --clients, whether the service binds it
// itself or systemd passes the socket; the key and client files must be private files.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/service/service_process.h"
#include "tests/support/child_process.h"
#include "tests/support/client_form.h"
#include "tests/support/loopback_port.h"
#include "tests/support/temp_directory.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

// Used only as the credential that must be refused once --clients is given; the service accepts it
// by default, which is why a reachable address needs a client list.
const std::string kBuiltIn = "client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";
// One client per line as name then secret, with a '#' line the parser must skip; both secrets are
// 20 characters, above the 16-character minimum that the weak-clients case breaks.
const std::string kClients =
    "# clients of the shared service\n"
    "office 0123456789abcdef0123\n"
    "lab-7  fedcba9876543210fedc\n";
// Only the tail of the refusal: the service puts the offending address and port in front of it, as
// the systemd test spells out in full.
const std::string kNotLoopback =
    " is not a loopback address; a service that others can reach needs --clients=FILE, since the built-in client "
    "credentials are public";

// An unreadable or absent log reads as empty, so a search in it fails instead of throwing.
std::string Read(const std::filesystem::path& path) { return ReadFile(path).value_or(""); }

// Replaces the mode with 0644, which the start-up errors expect to see quoted in their messages.
void MakeOpen(const std::filesystem::path& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read | std::filesystem::perms::others_read);
}

class SharedService : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory with the good, open, weak and directory variants
  // side by side; "missing" is never created, so it stays absent.
  void SetUp() override {
    WritePrivateFile(path("clients"), kClients);
    WritePrivateFile(path("key"), std::string(32, 'k'));
    WriteFile(path("open-key"), std::string(32, 'k'));
    MakeOpen(path("open-key"));
    WriteFile(path("open-clients"), kClients);
    MakeOpen(path("open-clients"));
    WritePrivateFile(path("weak-clients"), "office short\n");
    std::filesystem::create_directory(path("directory"));
  }
  std::string path(const std::string& name) const { return (directory_.path() / name).string(); }

  TempDirectory directory_;
};

// Each case starts its own service with one worker and checks either that it starts or that it
// exits with status 1 and explains why on stderr.
TEST_F(SharedService, StartsOnlyWithCredentialsFitForWhereItListensAndPrivateFiles) {
  struct Case {
    std::vector<std::string> arguments;
    std::string error;  // the start-up error; empty: it starts
  };
  const std::vector<Case> cases{
      {{"--address=0.0.0.0"}, kNotLoopback},
      {{"--address=0.0.0.0", "--clients=" + path("clients")}, ""},
      {{"--address=127.0.0.2"}, ""},  // all of 127.0.0.0/8 is this machine
      {{"--token-key=" + path("key"), "--clients=" + path("clients")}, ""},
      {{"--token-key=/dev/zero"}, "the token key /dev/zero is not a regular file"},
      {{"--token-key=" + path("directory")}, "the token key " + path("directory") + " is a directory"},
      {{"--token-key=" + path("open-key")},
       "the token key " + path("open-key") + " is open to group or others (mode 0644)"},
      {{"--clients=" + path("open-clients")},
       "the client list " + path("open-clients") + " is open to group or others (mode 0644)"},
      {{"--clients=" + path("weak-clients")},
       "the client list " + path("weak-clients") + ": line 1: the secret of office is shorter than 16 characters"},
      {{"--clients=" + path("missing")}, "cannot read the client list " + path("missing")},
  };
  for (const Case& c : cases) {
    // The last argument tells the cases apart in a failure report.
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> arguments{"--workers=1"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto log = directory_.path() / "stderr";
    ServiceProcess service(arguments, log);
    if (c.error.empty()) {
      EXPECT_TRUE(service.Started()) << Read(log);
      continue;
    }
    EXPECT_FALSE(service.Started());
    // A refused start must be a clean exit with status 1, not a crash or a hang.
    EXPECT_EQ(service.Terminate(), 1);
    const std::string said = Read(log);
    // rfind from position 0 checks that the log begins with the program's prefix.
    EXPECT_EQ(said.rfind("lirato-speech-service: ", 0), 0u) << said;
    EXPECT_NE(said.find(c.error), std::string::npos) << said;
  }
}

// With a client list, only a listed id with its own secret gets a token: another client's secret
// and the built-in pair both get 401.
TEST_F(SharedService, WithClientsOnlyTheFilesCredentialsGetTokens) {
  ServiceProcess service({"--workers=1", "--clients=" + path("clients")});
  ASSERT_TRUE(service.Started());
  struct Case {
    std::string credentials;
    long status;
  };
  const Case cases[] = {
      {"client_id=office&client_secret=0123456789abcdef0123", 200},
      {"client_id=lab-7&client_secret=fedcba9876543210fedc", 200},
      {"client_id=office&client_secret=fedcba9876543210fedc", 401},
      {kBuiltIn, 401},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credentials);
    const HttpReply reply = Get(service.TokenUrl("grant_type=client_credentials&" + c.credentials));
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.status != 200) {
      // A refusal must be a JSON body whose first member is the invalid_client error.
      EXPECT_EQ(reply.body.rfind("{\"error\":\"invalid_client\"", 0), 0u) << reply.body;
      continue;
    }
    // The token a listed client got is good at the speech endpoint.
    const std::string marker = "\"access_token\":\"";
    const auto at = reply.body.find(marker);
    ASSERT_NE(at, std::string::npos) << reply.body;
    // The token is taken as the 64 characters after the marker, the length the other service tests
    // require of a token.
    const std::string token = reply.body.substr(at + marker.size(), 64);
    const HttpReply speech = Post(service.SpeechUrl(), ClientForm({.tex = PercentEncodeAll("你好"), .tok = token}));
    EXPECT_EQ(speech.status, 200) << speech.body;
    EXPECT_EQ(speech.contentType, "audio/mpeg");
  }
}

// systemd may pass sockets bound anywhere: the service judges the addresses they are bound
// to, not its --address.
TEST_F(SharedService, SocketsPassedBySystemdAreJudgedByTheAddressTheyAreBoundTo) {
  struct Case {
    std::string host;
    bool clients;
    bool starts;
  };
  for (const Case& c : {Case{"0.0.0.0", false, false}, Case{"0.0.0.0", true, true}, Case{"127.0.0.1", false, true}}) {
    SCOPED_TRACE(c.host + (c.clients ? " with --clients" : ""));
    const int tokenPort = FreeLoopbackPort();
    const int speechPort = FreeLoopbackPort();
    // Two distinct free ports, since the service is handed one socket per endpoint.
    ASSERT_TRUE(tokenPort > 0 && speechPort > 0 && tokenPort != speechPort);
    // The token socket is listed first and the speech socket second, which the expected
    // "token-port=… speech-port=…" line confirms is the order the service takes them in.
    std::vector<std::string> words{"systemd-socket-activate", "--listen=" + c.host + ":" + std::to_string(tokenPort),
                                   "--listen=" + c.host + ":" + std::to_string(speechPort), ServiceProgram(),
                                   "--workers=1", "--quiet"};
    if (c.clients) words.push_back("--clients=" + path("clients"));
    const auto log = directory_.path() / "activation.log";
    ChildProcess activator(words, log);
    ASSERT_TRUE(activator.Spawned());
    // It listens, and starts the service on the first connection.
    for (int i = 0; i < 200 && !AcceptsOnLoopback(speechPort); ++i) std::this_thread::sleep_for(20ms);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::string said = Read(log);
    // Polls the log for up to 30 s until it shows either the start-up line or the refusal.
    while (said.find("token-port=") == std::string::npos && said.find(kNotLoopback) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      said = Read(log);
    }
    if (c.starts) {
      EXPECT_NE(said.find("token-port=" + std::to_string(tokenPort) + " speech-port=" + std::to_string(speechPort)),
                std::string::npos)
          << said;
      EXPECT_TRUE(activator.Running());
    } else {
      EXPECT_NE(said.find("lirato-speech-service: " + c.host + ":" + std::to_string(tokenPort) + kNotLoopback),
                std::string::npos)
          << said;
      // After a refusal the activator must exit too; it gets up to 5 s (100 × 50 ms).
      for (int i = 0; i < 100 && activator.Running(); ++i) std::this_thread::sleep_for(50ms);
      EXPECT_FALSE(activator.Running());
    }
  }
}

}  // namespace
}  // namespace lirato::testing
