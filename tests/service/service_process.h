// The built lirato-speech-service run as a child process on ephemeral ports of
// 127.0.0.1, for tests and benchmarks, plus small libcurl helpers to talk to it.
//
//   ServiceProcess service({"--workers=1"});
//   ASSERT_TRUE(service.Started());
//   HttpReply reply = PostForm(service.SpeechUrl(), "tex=...");
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/client_form.h"

namespace lirato::testing {

class ServiceProcess {
 public:
  // Starts the service with --token-port=0 --speech-port=0 --quiet and extraArguments,
  // and waits (bounded) for the line with its ports, or for its exit. With errorLog, its
  // stderr goes to that file (truncated).
  explicit ServiceProcess(const std::vector<std::string>& extraArguments = {},
                          const std::filesystem::path& errorLog = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  [[nodiscard]] bool Started() const { return tokenPort_ > 0 && speechPort_ > 0; }
  [[nodiscard]] int TokenPort() const { return tokenPort_; }
  [[nodiscard]] int SpeechPort() const { return speechPort_; }
  [[nodiscard]] pid_t Pid() const { return pid_; }
  [[nodiscard]] std::string TokenUrl(const std::string& query) const;  // https://127.0.0.1:N/oauth/2.0/token?query
  [[nodiscard]] std::string SpeechUrl() const;                        // http://127.0.0.1:M/text2audio
  [[nodiscard]] std::string TokenHost() const;                        // 127.0.0.1:N
  [[nodiscard]] std::string SpeechHost() const;                       // 127.0.0.1:M

  // Sends SIGTERM and waits up to `within`; the exit status, or nullopt when it had to be killed.
  std::optional<int> Terminate(std::chrono::milliseconds within = std::chrono::seconds(10));
  // True while the process has not exited.
  [[nodiscard]] bool Running();

 private:
  pid_t pid_ = -1;
  int tokenPort_ = 0;
  int speechPort_ = 0;
};

// The built service program.
[[nodiscard]] std::string ServiceProgram();

// The CA file that the service's certificate chains to.
[[nodiscard]] std::string ServiceCaFile();

struct HttpReply {
  long status = 0;        // 0 when no reply was read
  std::string contentType;
  std::string body;
};

// One request with the service CA trusted.
struct HttpRequestForTest {
  std::string url;
  std::string method = {};                // empty: GET, or POST when there is a body
  std::vector<std::string> headers = {};  // extra "Name: value" lines
  std::optional<std::string> body = {};   // nullopt: no body
  long seconds = 10;                      // overall limit
};
[[nodiscard]] HttpReply Send(const HttpRequestForTest& request);

// GET with the service CA trusted; 10 s overall limit.
[[nodiscard]] HttpReply Get(const std::string& url);
// POST of body with the given Content-Type (empty: none sent); 60 s overall limit.
[[nodiscard]] HttpReply Post(const std::string& url, const std::string& body,
                             const std::string& contentType = "application/x-www-form-urlencoded");

// A fresh token from the service, or empty.
[[nodiscard]] std::string FetchToken(const ServiceProcess& service);

}  // namespace lirato::testing
