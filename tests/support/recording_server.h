// A recording HTTP(S) server on 127.0.0.1 for tests: it keeps every request's raw bytes
// and answers each with a scripted reply. One accepting thread and one thread per
// connection, each connection possibly carrying several requests (keep-alive); a request
// is recorded before its reply is written. "Expect: 100-continue" is answered with an
// interim 100 reply. The destructor stops every thread within a poll round or two.
//
//   RecordingServer server;                                  // plain http, ephemeral port
//   server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "ok"}; });
//   ... client sends to server.Url("/text2audio") ...
//   ASSERT_TRUE(server.WaitForRequests(1, 5s));
//   EXPECT_EQ(server.Requests()[0].body, "tex=...");
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lirato::testing {

struct RecordedRequest {
  std::string raw;                 // every byte received for this request
  std::string requestLine;         // "POST /text2audio HTTP/1.1"
  std::string method;
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;  // in wire order; names as sent, values
                                                            // without surrounding spaces/tabs
  std::string headerBlock;         // the header lines as sent, CR LF separated, without the empty line
  std::string body;                // de-chunked when sent chunked
  std::chrono::steady_clock::time_point receivedAt;  // when the request was complete
  bool tls = false;
  // First value of the named header (case-insensitive name), or nullopt.
  [[nodiscard]] std::optional<std::string> Header(std::string_view name) const;
};

struct ScriptedReply {
  std::string status = "200 OK";   // written after "HTTP/1.1 "
  std::vector<std::pair<std::string, std::string>> headers{};  // Content-Length is added unless chunked or given
  std::string body{};             // not written after a HEAD request
  bool chunked = false;            // Transfer-Encoding: chunked, body sent in pieces
  std::chrono::milliseconds delay{0};             // before anything is written
  std::optional<std::size_t> closeAfterBodyBytes{};  // close the connection after this many body bytes
                                                  // (as on the wire: chunk framing counts)
  bool neverReply = false;         // keep the connection open and write nothing
  std::optional<std::size_t> stallAfterBodyBytes{};  // write the head and this many body bytes (as on
                                                    // the wire), then keep the connection open, silent
  std::optional<std::string> raw{};  // write exactly these bytes instead of a built reply, then close
  std::chrono::milliseconds drip{0};  // pause between single bytes of the whole reply
  bool closeAfterReply = false;    // "Connection: close" and close
  std::optional<std::size_t> pauseAfterBodyBytes{};  // write the head and this many body bytes (as on
                                                    // the wire), fall silent for pause, then the rest
  std::chrono::milliseconds pause{0};
};

class RecordingServer {
 public:
  struct Options {
    bool tls = false;              // serve TLS with the test CA's server certificate
  };
  RecordingServer();
  explicit RecordingServer(Options options);
  ~RecordingServer();
  RecordingServer(const RecordingServer&) = delete;
  RecordingServer& operator=(const RecordingServer&) = delete;

  [[nodiscard]] uint16_t Port() const;
  // "127.0.0.1:port"
  [[nodiscard]] std::string HostPort() const;
  // "http://127.0.0.1:port" + path, or https when serving TLS.
  [[nodiscard]] std::string Url(std::string_view path = "/") const;

  // Every request is answered by responder (default: 200 OK with an empty body).
  void SetResponder(std::function<ScriptedReply(const RecordedRequest&)> responder);
  // Replies used in order, one per request, before the responder takes over.
  void QueueReply(ScriptedReply reply);

  [[nodiscard]] std::vector<RecordedRequest> Requests() const;
  // True when at least n requests have arrived within timeout.
  bool WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const;
  void ClearRequests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A CA and a server certificate for 127.0.0.1 and localhost, made with OpenSSL once per
// test run (in the build tree) and shared by every suite. Certificates are EC P-256,
// valid from a day ago for ten years; every file is PEM. Throws when they cannot be made.
struct TestCertificates {
  std::string caFile;              // PEM of the CA certificate
  std::string serverCertFile;      // PEM chain: server certificate
  std::string serverKeyFile;
  std::string otherCaFile;         // a CA that signed nothing here: a client trusting only it must refuse
};
const TestCertificates& GetTestCertificates();

// A forward proxy on 127.0.0.1: plain requests in absolute form and CONNECT tunnels.
// It can demand Basic credentials (407 without them) and records what it received.
class ForwardProxy {
 public:
  struct Options {
    std::optional<std::pair<std::string, std::string>> requiredCredentials{};  // user, password
  };
  ForwardProxy();
  explicit ForwardProxy(Options options);
  ~ForwardProxy();
  ForwardProxy(const ForwardProxy&) = delete;
  ForwardProxy& operator=(const ForwardProxy&) = delete;

  [[nodiscard]] uint16_t Port() const;
  [[nodiscard]] std::string HostPort() const;
  // Request lines received ("GET http://... HTTP/1.1", "CONNECT host:port HTTP/1.1"), with
  // the Proxy-Authorization value each carried (empty when none).
  [[nodiscard]] std::vector<std::pair<std::string, std::string>> Received() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lirato::testing
