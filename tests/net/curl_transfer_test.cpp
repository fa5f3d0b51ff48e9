// The libcurl transfer: the pure helpers on tables, and the outcomes and wire details
// that both request routines rely on.
#include "net/curl_transfer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/net/transport_test_setup.h"
#include "tests/support/recording_server.h"
#include "tests/support/socket_stream.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;

// In these rows only the space, tab, DEL and bytes above 0x7F become uppercase %XX. An existing
// %20 and the ?, &, = and # characters pass unchanged, so escaping an already escaped URL leaves
// it as it is.
TEST(EscapeUrlBytesTest, EncodesOnlyBytesThatCannotStandInARequestLine) {
  const std::pair<std::string, std::string> rows[] = {
      {"http://h/a b", "http://h/a%20b"},
      {"http://h/\xC4\xE3?x=\x7F", "http://h/%C4%E3?x=%7F"},
      {"http://h/a%20b?c=d&e=f#g", "http://h/a%20b?c=d&e=f#g"},
      {"http://h/\t", "http://h/%09"},
  };
  for (const auto& [url, expected] : rows) {
    SCOPED_TRACE(url);
    EXPECT_EQ(EscapeUrlBytes(url), expected);
  }
}

TEST(UrlUsableTest, AcceptsHttpAndHttpsWithAHost) {
  // The test transport is set up before UrlUsable is asked.
  testing::UseTestTransport();
  // A usable URL here needs http or https, a non-empty host, and no raw space; one that still
  // needs escaping is refused.
  const std::pair<const char*, bool> rows[] = {
      {"http://127.0.0.1:80/", true}, {"https://h:443/a?b", true}, {"ftp://h/", false},
      {"http://:80/", false},         {"http://h/a b", false},     {"", false},
  };
  for (const auto& [url, usable] : rows) {
    SCOPED_TRACE(url);
    EXPECT_EQ(UrlUsable(url), usable);
  }
}

class CurlTransferTest : public ::testing::Test {
 protected:
  // Each test starts from the test transport setup.
  void SetUp() override { testing::UseTestTransport(); }

  // Run configures a transfer in a fixed order and then performs it: Open, SetTimeouts (5000 ms
  // connect, 1000 ms silence), SetTarget, SetRedirects, SetHeaderLines. A failing setter is only a
  // non-fatal failure, so Perform still runs. A nullopt body means no body at all, while an empty
  // view sends Content-Length 0.
  static TransferResult Run(const std::string& url, std::string_view method = "GET",
                            std::optional<std::string_view> body = std::nullopt,
                            const std::vector<std::string>& lines = {}, bool follow = true) {
    CurlTransfer transfer;
    EXPECT_TRUE(transfer.Open());
    EXPECT_TRUE(transfer.SetTimeouts(5000, 1000));
    EXPECT_TRUE(transfer.SetTarget(url, method, body));
    EXPECT_TRUE(transfer.SetRedirects(follow));
    EXPECT_TRUE(transfer.SetHeaderLines(lines));
    return transfer.Perform();
  }
};

TEST_F(CurlTransferTest, HeaderLinesGoOutAsGivenWithNothingAdded) {
  RecordingServer server;
  // The expected block shows that a value of only spaces goes out trimmed as "X-Blank:".
  Run(server.Url("/"), "POST", "x", {"X-Empty:", "X-Blank:   ", "X-A: 1"});
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  const RecordedRequest request = server.Requests()[0];
  // No Accept, Expect or Content-Type of the library's own; empty values are still sent.
  EXPECT_EQ(request.headerBlock, "Host: " + server.HostPort() + "\r\nX-Empty:\r\nX-Blank:\r\nX-A: 1\r\nContent-Length: 1");
}

TEST_F(CurlTransferTest, LargeUploadSendsNoExpectLine) {
  RecordingServer server;
  // The body is 2 << 20 = 2,097,152 bytes, a size at which libcurl by default adds Expect:
  // 100-continue to a POST.
  const std::string body(2 << 20, 'u');
  const TransferResult result = Run(server.Url("/"), "POST", body);
  EXPECT_EQ(result.outcome, TransferOutcome::kComplete);
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  EXPECT_FALSE(server.Requests()[0].Header("Expect").has_value());
  // Comparing with == inside EXPECT_TRUE keeps a failure from printing two 2 MiB strings.
  EXPECT_TRUE(server.Requests()[0].body == body);
}

TEST_F(CurlTransferTest, EmptyBodyIsSentAsLengthZero) {
  RecordingServer server;
  // std::string_view{} is an engaged optional holding an empty view, so a zero-length body is sent
  // rather than none.
  const TransferResult result = Run(server.Url("/"), "POST", std::string_view{});
  EXPECT_EQ(result.outcome, TransferOutcome::kComplete);
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  EXPECT_EQ(server.Requests()[0].Header("Content-Length"), "0");
  EXPECT_EQ(server.Requests()[0].body, "");
}

TEST_F(CurlTransferTest, HeadSendsItsBodyAndReadsNone) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "ignored"}; });
  const TransferResult result = Run(server.Url("/"), "HEAD", "body");
  EXPECT_EQ(result.outcome, TransferOutcome::kComplete);
  EXPECT_EQ(result.body, "");
  // The reply's Content-Length 7 (the length of "ignored") shows in the header block, yet no body
  // is read for HEAD.
  EXPECT_EQ(result.headerBlock, "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n");
  const RecordedRequest request = server.Requests().at(0);
  EXPECT_EQ(request.method, "HEAD");
  EXPECT_EQ(request.body, "body");
  EXPECT_EQ(request.Header("Content-Length"), "4");
  // Without a body, a plain HEAD.
  Run(server.Url("/"), "HEAD");
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  EXPECT_FALSE(server.Requests().at(1).Header("Content-Length").has_value());
}

// What the target of a followed redirect receives, by method and status (RFC 9110,
// section 15.4): 303 turns every method but HEAD into GET without a body; 301 and 302
// turn POST into GET; every other method, and 307 and 308 always, are sent again with
// their body. A PUT never arrives without its body.
TEST_F(CurlTransferTest, RedirectedRequestsKeepOrChangeTheirMethod) {
  // method2 and body2 describe the second request, the one that arrives at /to. An empty body2
  // means no body was sent.
  struct Row {
    const char* method;
    int status;
    const char* method2;
    const char* body2;
  };
  const Row rows[] = {
      {"POST", 301, "GET", ""},     {"POST", 302, "GET", ""},     {"POST", 303, "GET", ""},
      {"POST", 307, "POST", "b"},   {"POST", 308, "POST", "b"},   {"PUT", 301, "PUT", "b"},
      {"PUT", 302, "PUT", "b"},     {"PUT", 303, "GET", ""},      {"PUT", 307, "PUT", "b"},
      {"DELETE", 302, "DELETE", "b"}, {"DELETE", 303, "GET", ""}, {"OPTIONS", 308, "OPTIONS", "b"},
      {"GET", 301, "GET", "b"},     {"GET", 303, "GET", ""},      {"HEAD", 303, "HEAD", "b"},
      {"HEAD", 302, "HEAD", "b"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.method) + " " + std::to_string(row.status));
    RecordingServer server;
    const int status = row.status;
    // status is captured by value. /from answers with the relative Location /to, and every other
    // target receives "arrived".
    server.SetResponder([status](const RecordedRequest& request) {
      if (request.target == "/from") {
        return ScriptedReply{.status = std::to_string(status) + " Moved", .headers = {{"Location", "/to"}}};
      }
      return ScriptedReply{.body = "arrived"};
    });
    const TransferResult result = Run(server.Url("/from"), row.method, "b");
    EXPECT_EQ(result.outcome, TransferOutcome::kComplete) << result.headerBlock;
    ASSERT_TRUE(server.WaitForRequests(2, 5s));
    const RecordedRequest second = server.Requests().at(1);
    EXPECT_EQ(second.target, "/to");
    EXPECT_EQ(second.method, row.method2);
    EXPECT_EQ(second.body, row.body2);
    // body2[0] != '\0' is true for a non-empty body, so Content-Length must be present exactly
    // when the body was resent.
    EXPECT_EQ(second.Header("Content-Length").has_value(), row.body2[0] != '\0');
  }
}

// The silence limit is watched continuously, not only when libcurl reports progress
// (about once a second when idle): a pause of 600 ms mid-body breaks a 300 ms limit.
TEST_F(CurlTransferTest, SilenceMidBodyBeyondTheLimitBreaksTheTransfer) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    // The reply stops for 600 ms after its 10th body byte, twice the 300 ms silence limit set
    // below.
    return ScriptedReply{.body = std::string(100, 'p'), .pauseAfterBodyBytes = 10, .pause = 600ms};
  });
  CurlTransfer transfer;
  ASSERT_TRUE(transfer.Open());
  // The connect limit is 5000 ms and the silence limit 300 ms.
  ASSERT_TRUE(transfer.SetTimeouts(5000, 300));
  ASSERT_TRUE(transfer.SetTarget(server.Url("/"), "GET", std::nullopt));
  const TransferResult result = transfer.Perform();
  EXPECT_EQ(result.outcome, TransferOutcome::kBodyBroken);
  // The bytes received before the break are kept: the first 10.
  EXPECT_EQ(result.body, std::string(10, 'p'));
}

TEST_F(CurlTransferTest, OutcomesByStageReached) {
  // The server on this port is destroyed at the end of the block, so a connect to it is expected
  // to be refused and the request never goes out.
  uint16_t closedPort;
  {
    RecordingServer gone;
    closedPort = gone.Port();
  }
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
  RecordingServer server;
  server.SetResponder([&](const RecordedRequest& request) {
    // The 302's header block is still returned, although the followed request to the closed port
    // fails.
    if (request.target == "/dead-end") return ScriptedReply{.status = "302 Found", .headers = {{"Location", closedUrl}}};
    // A self-redirect repeats until redirects stop. The result is kNoResponse with the last 302's
    // headers.
    if (request.target == "/loop") return ScriptedReply{.status = "302 Found", .headers = {{"Location", "/loop"}}};
    // The server closes after 10 of 100 body bytes, giving kBodyBroken with the 10 bytes received.
    if (request.target == "/cut") return ScriptedReply{.body = std::string(100, 'c'), .closeAfterBodyBytes = 10};
    if (request.target == "/interim") {
      // The interim 100 is not reported; the header block holds only the final 200.
      return ScriptedReply{.raw = std::string("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok")};
    }
    // /silent gets no reply at all and ends as kNoResponse under Run's 1000 ms silence limit.
    return ScriptedReply{.neverReply = true};
  });
  struct Row {
    std::string url;
    TransferOutcome outcome;
    std::string headerBlock;
    std::string body;
  };
  const Row rows[] = {
      {closedUrl, TransferOutcome::kNotSent, "", ""},
      {server.Url("/silent"), TransferOutcome::kNoResponse, "", ""},
      {server.Url("/dead-end"), TransferOutcome::kNoResponse, "HTTP/1.1 302 Found\r\nLocation: " + closedUrl + "\r\nContent-Length: 0\r\n\r\n", ""},
      {server.Url("/loop"), TransferOutcome::kNoResponse, "HTTP/1.1 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n", ""},
      {server.Url("/cut"), TransferOutcome::kBodyBroken, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", std::string(10, 'c')},
      {server.Url("/interim"), TransferOutcome::kComplete, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ok"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const TransferResult result = Run(row.url);
    EXPECT_EQ(result.outcome, row.outcome);
    EXPECT_EQ(result.headerBlock, row.headerBlock);
    EXPECT_EQ(result.body, row.body);
  }
}

TEST_F(CurlTransferTest, CookieEngineStartsWithTheGivenJarAndHandsItBack) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.headers = {{"Set-Cookie", "new=2; Path=/"}}}; });
  CurlTransfer transfer;
  ASSERT_TRUE(transfer.Open());
  ASSERT_TRUE(transfer.SetTarget(server.Url("/"), "GET", std::nullopt));
  ASSERT_TRUE(transfer.SetCookieEngine(std::vector<std::string>{"127.0.0.1\tFALSE\t/\tFALSE\t0\told\t1"}));
  const TransferResult result = transfer.Perform();
  EXPECT_EQ(server.Requests().at(0).Header("Cookie"), "old=1");
  ASSERT_EQ(result.cookieJar.size(), 2u);
  // Only the last six characters, the name and value fields, are compared.
  EXPECT_EQ(result.cookieJar[0].substr(result.cookieJar[0].size() - 6), "\told\t1");
  EXPECT_EQ(result.cookieJar[1].substr(result.cookieJar[1].size() - 6), "\tnew\t2");
}

// One connection relayed to a target port, made slow where a server or proxy can be slow
// before any request goes out: kHandshake holds the target's first bytes (a TLS server's
// hello) back for the delay; kTunnel is a proxy that answers CONNECT only after the delay.
class SlowRelay {
 public:
  enum class Mode { kHandshake, kTunnel };
  SlowRelay(Mode mode, uint16_t target, std::chrono::milliseconds delay)
      : listener_(testing::ListenOnLoopback(&port_)), thread_([=, this] { Relay(mode, target, delay); }) {}
  ~SlowRelay() {
    // Setting stop_ makes both the relay loop and WaitReadable give up within one 20 ms poll
    // round, so join returns.
    stop_ = true;
    thread_.join();
  }
  [[nodiscard]] uint16_t Port() const { return port_; }

 private:
  // Waits for fd to be readable; false once stop_ is set or after 10 s.
  bool WaitReadable(int fd) {
    // 500 rounds of 20 ms give the 10 s bound.
    for (int round = 0; round < 500 && !stop_; ++round) {
      pollfd ready{fd, POLLIN, 0};
      if (::poll(&ready, 1, 20) > 0) return true;
    }
    return false;
  }

  void Relay(Mode mode, uint16_t target, std::chrono::milliseconds delay) {
    if (!WaitReadable(listener_.get())) return;
    // Only one connection is accepted and relayed.
    const testing::Fd client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (client.get() < 0) return;
    if (mode == Mode::kTunnel) {
      std::string request;
      char buffer[4096];
      // Reads until the blank line that ends the CONNECT headers and then discards them. The relay
      // always connects to the target given to the constructor.
      while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client.get())) {
        const ssize_t n = ::read(client.get(), buffer, sizeof buffer);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // The tunnel is confirmed only after the delay.
      std::this_thread::sleep_for(delay);
      const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
      if (::write(client.get(), established.data(), established.size()) < 0) return;
    }
    const testing::Fd server = testing::ConnectTo("127.0.0.1", target, 5s);
    if (server.get() < 0) return;
    // In handshake mode the target's first bytes are held back once.
    bool held = mode == Mode::kHandshake;
    char buffer[16384];
    while (!stop_) {
      pollfd fds[2] = {{client.get(), POLLIN, 0}, {server.get(), POLLIN, 0}};
      if (::poll(fds, 2, 20) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        // POLLHUP is taken too, so a closed peer is read, returns 0, and ends the relay.
        if ((fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) return;
        // Index 1 is the target side. Its first chunk waits out the delay once, and later chunks
        // pass at once.
        if (i == 1 && held) {
          std::this_thread::sleep_for(delay);
          held = false;
        }
        // A short write ends the relay.
        if (::write(fds[1 - i].fd, buffer, static_cast<std::size_t>(n)) != n) return;
      }
    }
  }

  uint16_t port_ = 0;
  testing::Fd listener_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The silence limit starts when the request has gone out: a TLS handshake or a proxy
// tunnel slower than it, yet within the connect limit, completes.
TEST(CurlTransferLimits, ASlowHandshakeOrTunnelWithinTheConnectLimitOutlastsTheSilenceLimit) {
  testing::UseTestTransport();
  // The server speaks TLS. In kHandshake mode the client dials the relay directly, so the held
  // bytes delay the server's first reply. In kTunnel mode it dials the server through the relay as
  // a proxy.
  RecordingServer server(RecordingServer::Options{.tls = true});
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "through"}; });
  for (const SlowRelay::Mode mode : {SlowRelay::Mode::kHandshake, SlowRelay::Mode::kTunnel}) {
    const bool tunnel = mode == SlowRelay::Mode::kTunnel;
    SCOPED_TRACE(tunnel ? "proxy tunnel" : "TLS handshake");
    SlowRelay relay(mode, server.Port(), 1500ms);
    CurlTransfer transfer;
    ASSERT_TRUE(transfer.Open());
    // The 1500 ms delay exceeds the 500 ms silence limit but stays within the 5000 ms connect
    // limit.
    ASSERT_TRUE(transfer.SetTimeouts(5000, 500));
    const std::string port = std::to_string(tunnel ? server.Port() : relay.Port());
    ASSERT_TRUE(transfer.SetTarget("https://127.0.0.1:" + port + "/", "GET", std::nullopt));
    if (tunnel) {
      ASSERT_TRUE(transfer.SetProxy("127.0.0.1:" + std::to_string(relay.Port())));
    }
    const auto begin = std::chrono::steady_clock::now();
    const TransferResult result = transfer.Perform();
    EXPECT_EQ(result.outcome, TransferOutcome::kComplete);
    EXPECT_EQ(result.body, "through");
    // The delay did happen: the exchange was slower than the silence limit.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 1500ms);
  }
}

}  // namespace
}  // namespace lirato
