// Drives the fixtures with a plain socket client (and an OpenSSL client for TLS), so that
// the suites relying on them can trust what they record and send.
#include "tests/support/recording_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::Pair;

// Blocking loopback client; every read gives up after a few seconds.
class RawClient {
 public:
  // The socket stays blocking; the five-second receive timeout turns a silent server into a recv
  // result of -1 instead of a hang. A failed connect is only recorded, so tests check connected()
  // before relying on the socket.
  explicit RawClient(uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval timeout{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawClient() { close(fd_); }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  [[nodiscard]] bool connected() const { return connected_; }
  [[nodiscard]] int fd() const { return fd_; }

  void Send(std::string_view bytes) {
    while (!bytes.empty()) {
      // send may take fewer bytes than offered, hence the loop; on an error the rest is silently
      // dropped. MSG_NOSIGNAL keeps a closed server from killing the test with SIGPIPE.
      ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Everything until the server closes (or the read times out).
  std::string ReadToEnd() {
    std::string out;
    char buffer[4096];
    // Stops on 0 (server closed) or -1 (timeout), so against a server that keeps the connection
    // open this returns what arrived, after the full timeout.
    for (ssize_t n; (n = recv(fd_, buffer, sizeof buffer, 0)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  // Reads until the received bytes end with marker (or the server closes).
  std::string ReadUntil(std::string_view marker) {
    std::string out;
    char c;
    // Reads one byte at a time so nothing past the marker is consumed; a second pipelined reply on
    // the same connection is left whole for the next read.
    while (!(out.size() >= marker.size() && out.compare(out.size() - marker.size(), marker.size(), marker) == 0)) {
      if (recv(fd_, &c, 1, 0) != 1) break;
      out += c;
    }
    return out;
  }
  // Sends FIN while keeping the read side open, so replies can still be read afterwards.
  void CloseWrite() { shutdown(fd_, SHUT_WR); }

 private:
  int fd_;
  bool connected_ = false;
};

// Header names keep their case as sent, values lose surrounding whitespace ("  a/b " becomes
// "a/b"), while headerBlock keeps the lines untouched and Header() matches names without regard to
// case.
TEST(RecordingServerTest, RecordsTheRequestAsSent) {
  RecordingServer server;
  RawClient client(server.Port());
  ASSERT_TRUE(client.connected());
  const std::string request =
      "POST /text2audio?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\ncontent-TYPE:  a/b \r\nX-Two: 2\r\n"
      "Content-Length: 5\r\n\r\nhello";
  client.Send(request);
  // The default responder's empty body still gets "Content-Length: 0", so the head alone is the
  // whole reply.
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  auto recorded = server.Requests().at(0);
  EXPECT_EQ(recorded.raw, request);
  EXPECT_EQ(recorded.requestLine, "POST /text2audio?x=1 HTTP/1.1");
  EXPECT_EQ(recorded.method, "POST");
  EXPECT_EQ(recorded.target, "/text2audio?x=1");
  EXPECT_THAT(recorded.headers, ElementsAre(Pair("Host", "127.0.0.1"), Pair("content-TYPE", "a/b"),
                                            Pair("X-Two", "2"), Pair("Content-Length", "5")));
  EXPECT_EQ(recorded.headerBlock, "Host: 127.0.0.1\r\ncontent-TYPE:  a/b \r\nX-Two: 2\r\nContent-Length: 5");
  EXPECT_EQ(recorded.body, "hello");
  EXPECT_EQ(recorded.Header("Content-Type"), "a/b");
  EXPECT_EQ(recorded.Header("Missing"), std::nullopt);
  EXPECT_FALSE(recorded.tls);
  // ClearRequests empties the record that Requests() returns.
  server.ClearRequests();
  EXPECT_TRUE(server.Requests().empty());
}

TEST(RecordingServerTest, DechunksAChunkedRequestBody) {
  RecordingServer server;
  RawClient client(server.Port());
  // Chunk sizes are hex: "3" gives abc and "A" gives ten digits, so the body is 13 bytes; the
  // ";ext=1" extension and the "X-T" trailer after the final zero chunk must not reach the body.
  client.Send("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n3;ext=1\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-T: 1\r\n\r\n");
  client.ReadUntil("\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  EXPECT_EQ(server.Requests()[0].body, "abc0123456789");
}

TEST(RecordingServerTest, AnswersExpectContinueBeforeTheBody) {
  RecordingServer server;
  RawClient client(server.Port());
  // The body is held back until the interim reply has been read, so a server that waited for the
  // body before answering 100 would stall this test.
  client.Send("POST / HTTP/1.1\r\nContent-Length: 2\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 100 Continue\r\n\r\n");
  client.Send("ok");
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  EXPECT_EQ(server.Requests()[0].body, "ok");
}

TEST(RecordingServerTest, KeepsTheConnectionAliveAndUsesQueuedRepliesFirst) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest& request) { return ScriptedReply{.body = "echo " + request.target}; });
  server.QueueReply({.status = "404 Not Found", .headers = {{"X-A", "1"}}, .body = "gone"});
  RawClient client(server.Port());
  // Both requests go out in one send, so the server must split pipelined requests itself. The
  // queued reply answers /a, the responder answers /b with "echo /b" (7 bytes).
  client.Send("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadUntil("gone"), "HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Length: 4\r\n\r\ngone");
  EXPECT_EQ(client.ReadUntil("echo /b"), "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\necho /b");
  // For HEAD the responder still builds "echo /c", so the head advertises Content-Length 7 while
  // no body is written.
  client.Send("HEAD /c HTTP/1.1\r\nConnection: close\r\n\r\n");
  // After HEAD no body follows, and the client's "Connection: close" ends the connection.
  EXPECT_EQ(client.ReadToEnd(), "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(3, 5s));
  auto requests = server.Requests();
  EXPECT_EQ(requests[0].target, "/a");
  EXPECT_EQ(requests[1].target, "/b");
  EXPECT_EQ(requests[2].method, "HEAD");
  // receivedAt is taken when each request is complete, so pipelined requests keep their arrival
  // order.
  EXPECT_LE(requests[0].receivedAt, requests[1].receivedAt);
}

TEST(RecordingServerTest, WritesScriptedReplyShapes) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::string expected;  // everything the client reads until the server closes
  };
  // Each expected string is everything read up to close: the broken-transfer and raw cases close
  // by themselves, the rest ask for closeAfterReply, since ReadToEnd would otherwise wait out the
  // timeout.
  const Case cases[] = {
      {"chunked body in pieces",
       {.body = "abcde", .chunked = true, .closeAfterReply = true},
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n"},
      {"given Content-Length kept, none added",
       {.headers = {{"content-length", "3"}}, .body = "abc", .closeAfterReply = true},
       "HTTP/1.1 200 OK\r\ncontent-length: 3\r\nConnection: close\r\n\r\nabc"},
      {"broken transfer",
       {.body = "0123456789", .closeAfterBodyBytes = 4},
       "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123"},
      {"raw bytes, then close", {.raw = std::string("HTTP/1.0 299 Odd\r\n\r\nxyz")}, "HTTP/1.0 299 Odd\r\n\r\nxyz"},
      {"drip and delay",
       {.status = "201 Created", .body = "dr", .delay = 30ms, .drip = 1ms, .closeAfterReply = true},
       "HTTP/1.1 201 Created\r\nContent-Length: 2\r\nConnection: close\r\n\r\ndr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server per case, so the one queued reply answers the only request.
    RecordingServer server;
    server.QueueReply(c.reply);
    RawClient client(server.Port());
    client.Send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(client.ReadToEnd(), c.expected);
  }
}

TEST(RecordingServerTest, NeverReplyHoldsTheConnectionUntilTheServerGoes) {
  // Held in a unique_ptr so the server can be destroyed mid-test while the client socket stays
  // open.
  auto server = std::make_unique<RecordingServer>();
  server->QueueReply({.neverReply = true});
  RawClient client(server->Port());
  client.Send("GET / HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(server->WaitForRequests(1, 5s));
  timeval shortWait{0, 200000};
  setsockopt(client.fd(), SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
  char c;
  // With a 200 ms receive timeout, -1 means the wait ran out: nothing was written, and the
  // connection was not closed.
  EXPECT_EQ(recv(client.fd(), &c, 1, 0), -1);  // nothing arrives, the connection stays open
  server.reset();                               // must not hang on the silent connection
  // 0 is an orderly close, showing the destructor closed the silent connection rather than waiting
  // for the client to leave.
  EXPECT_EQ(recv(client.fd(), &c, 1, 0), 0);
}

TEST(RecordingServerTest, StallAfterBodyBytesSendsTheHeadAndPartOfTheBodyThenGoesSilent) {
  auto server = std::make_unique<RecordingServer>();
  server->QueueReply({.body = "0123456789", .stallAfterBodyBytes = 4});
  RawClient client(server->Port());
  client.Send("GET / HTTP/1.1\r\n\r\n");
  // ReadUntil stops exactly after the four body bytes, so the following recv tests only what comes
  // after them.
  EXPECT_EQ(client.ReadUntil("0123"), "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123");
  timeval shortWait{0, 200000};
  setsockopt(client.fd(), SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
  char c;
  EXPECT_EQ(recv(client.fd(), &c, 1, 0), -1);  // the rest never comes, the connection stays open
  server.reset();
  EXPECT_EQ(recv(client.fd(), &c, 1, 0), 0);
}

// The first connection's thread is held by neverReply; the second connection is still answered, by
// the default responder since the queued reply was used up.
TEST(RecordingServerTest, ServesConnectionsSideBySide) {
  RecordingServer server;
  server.QueueReply({.neverReply = true});
  RawClient first(server.Port());
  first.Send("GET /stuck HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(server.WaitForRequests(1, 5s));
  RawClient second(server.Port());
  second.Send("GET /next HTTP/1.1\r\nConnection: close\r\n\r\n");
  // The reply carries no Connection header, yet the server closes after it because the client
  // asked to close.
  EXPECT_EQ(second.ReadToEnd(), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
}

TEST(RecordingServerTest, UrlsNameTheLoopbackPort) {
  RecordingServer plain;
  RecordingServer secure({.tls = true});
  EXPECT_EQ(plain.HostPort(), "127.0.0.1:" + std::to_string(plain.Port()));
  EXPECT_EQ(plain.Url("/x?y"), "http://127.0.0.1:" + std::to_string(plain.Port()) + "/x?y");
  EXPECT_EQ(secure.Url(), "https://127.0.0.1:" + std::to_string(secure.Port()) + "/");
}

// A TLS client over a RawClient's socket, checking the peer against caFile and host.
struct TlsClient {
  // SSL_VERIFY_PEER with the given CA file fails the handshake on an untrusted chain;
  // SSL_set1_host fails it when the certificate does not name host, and SNI sends the same name.
  TlsClient(int fd, const std::string& caFile, const char* host) : context(SSL_CTX_new(TLS_client_method())) {
    SSL_CTX_load_verify_locations(context, caFile.c_str(), nullptr);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, host);
    SSL_set_tlsext_host_name(ssl, host);
  }
  ~TlsClient() {
    SSL_free(ssl);
    SSL_CTX_free(context);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool Handshake() { return SSL_connect(ssl) == 1; }
  // Writes the request once and reads until the server closes or ends TLS, so it suits only
  // requests asking for "Connection: close".
  std::string Exchange(std::string_view request) {
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    std::string out;
    char buffer[4096];
    for (int n; (n = SSL_read(ssl, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

  SSL_CTX* context;
  SSL* ssl;
};

TEST(RecordingServerTest, ServesTlsTrustedThroughTheTestCa) {
  const auto& certificates = GetTestCertificates();
  RecordingServer server({.tls = true});
  // Each name gets a new connection, so the certificate must cover both, and two requests are
  // recorded.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    RawClient raw(server.Port());
    TlsClient tls(raw.fd(), certificates.caFile, host);
    ASSERT_TRUE(tls.Handshake()) << ERR_error_string(ERR_get_error(), nullptr);
    EXPECT_EQ(tls.Exchange("GET /secure HTTP/1.1\r\nConnection: close\r\n\r\n"),
              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  }
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  EXPECT_TRUE(server.Requests()[0].tls);
  EXPECT_EQ(server.Requests()[0].target, "/secure");
}

TEST(RecordingServerTest, TlsPeerIsRefusedByTheOtherCaAndForOtherNames) {
  const auto& certificates = GetTestCertificates();
  RecordingServer server({.tls = true});
  {
    RawClient raw(server.Port());
    TlsClient tls(raw.fd(), certificates.otherCaFile, "127.0.0.1");
    EXPECT_FALSE(tls.Handshake());
  }
  {
    RawClient raw(server.Port());
    TlsClient tls(raw.fd(), certificates.caFile, "example.invalid");
    EXPECT_FALSE(tls.Handshake());
  }
  // Clears the error entries the failed handshakes left in this thread's OpenSSL queue.
  ERR_clear_error();
  EXPECT_TRUE(server.Requests().empty());
}

TEST(RecordingServerTest, SurvivesATlsClientThatHangsUpMidReply) {
  const auto& certificates = GetTestCertificates();
  RecordingServer server({.tls = true});
  // The reply starts after the client has gone, so the writes meet a closed peer.
  server.QueueReply({.body = std::string(8 << 20, 'x'), .delay = 100ms});
  {
    RawClient raw(server.Port());
    TlsClient tls(raw.fd(), certificates.caFile, "127.0.0.1");
    ASSERT_TRUE(tls.Handshake());
    const std::string_view request = "GET /big HTTP/1.1\r\n\r\n";
    // Written directly instead of through Exchange, which would try to read the whole large reply.
    SSL_write(tls.ssl, request.data(), static_cast<int>(request.size()));
    ASSERT_TRUE(server.WaitForRequests(1, 5s));
  }
  // A fresh handshake and normal reply on a new connection show the server still accepts and
  // answers after the failed writes.
  RawClient raw(server.Port());
  TlsClient tls(raw.fd(), certificates.caFile, "127.0.0.1");
  ASSERT_TRUE(tls.Handshake());
  EXPECT_EQ(tls.Exchange("GET /after HTTP/1.1\r\nConnection: close\r\n\r\n"),
            "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
}

TEST(ForwardProxyTest, ForwardsAbsoluteFormRequestsToTheOrigin) {
  RecordingServer origin;
  origin.QueueReply({.headers = {{"X-Origin", "yes"}}, .body = "from origin"});
  ForwardProxy proxy;
  RawClient client(proxy.Port());
  // The target is in absolute form and carries a Proxy-Connection header, both of which must be
  // changed before the request reaches the origin.
  client.Send("POST " + origin.Url("/p?q=1") + " HTTP/1.1\r\nHost: " + origin.HostPort() +
              "\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 3\r\n\r\nabc");
  EXPECT_EQ(client.ReadUntil("from origin"),
            "HTTP/1.1 200 OK\r\nX-Origin: yes\r\nContent-Length: 11\r\n\r\nfrom origin");
  ASSERT_TRUE(origin.WaitForRequests(1, 5s));
  auto recorded = origin.Requests()[0];
  // The origin sees the origin-form target, and the forwarded header block has lost
  // Proxy-Connection while keeping Host and Content-Length.
  EXPECT_EQ(recorded.requestLine, "POST /p?q=1 HTTP/1.1");
  EXPECT_EQ(recorded.headerBlock, "Host: " + origin.HostPort() + "\r\nContent-Length: 3");
  EXPECT_EQ(recorded.body, "abc");
  // The second element is the Proxy-Authorization value, empty since none was sent.
  EXPECT_THAT(proxy.Received(), ElementsAre(Pair("POST " + origin.Url("/p?q=1") + " HTTP/1.1", "")));
}

TEST(ForwardProxyTest, TunnelsConnectToTheOrigin) {
  RecordingServer origin;
  // closeAfterReply ends the tunnel from the origin side, which is what lets ReadToEnd return.
  origin.QueueReply({.body = "tunnelled", .closeAfterReply = true});
  ForwardProxy proxy;
  RawClient client(proxy.Port());
  client.Send("CONNECT " + origin.HostPort() + " HTTP/1.1\r\nHost: " + origin.HostPort() + "\r\n\r\n");
  // The 200 must be read in full before tunnelled bytes are sent, so the inner request is not
  // mixed with the CONNECT exchange.
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 200 Connection established\r\n\r\n");
  client.Send("GET /inside HTTP/1.1\r\n\r\n");
  EXPECT_EQ(client.ReadToEnd(), "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\ntunnelled");
  ASSERT_TRUE(origin.WaitForRequests(1, 5s));
  EXPECT_EQ(origin.Requests()[0].requestLine, "GET /inside HTTP/1.1");
}

TEST(ForwardProxyTest, DemandsBasicCredentialsWhenConfigured) {
  RecordingServer origin;
  // The password contains a colon, so only the first colon of the decoded credentials may separate
  // user from password.
  ForwardProxy proxy({.requiredCredentials = std::make_pair(std::string("user"), std::string("pa:ss"))});
  RawClient client(proxy.Port());
  const std::string line = "GET " + origin.Url("/") + " HTTP/1.1";
  const char* const kChallenge =
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"\r\n"
      "Content-Length: 0\r\n\r\n";
  // All three attempts share one connection: each 407 leaves it open for the next try.
  client.Send(line + "\r\n\r\n");
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), kChallenge);
  client.Send(line + "\r\nProxy-Authorization: Basic d3Jvbmc6cGFzcw==\r\n\r\n");  // wrong:pass
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), kChallenge);
  client.Send(line + "\r\nProxy-Authorization: Basic dXNlcjpwYTpzcw==\r\n\r\n");  // user:pa:ss
  EXPECT_EQ(client.ReadUntil("\r\n\r\n"), "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  // Every request line is recorded, the refused ones included, each with the credential value
  // exactly as sent.
  EXPECT_THAT(proxy.Received(), ElementsAre(Pair(line, ""), Pair(line, "Basic d3Jvbmc6cGFzcw=="),
                                            Pair(line, "Basic dXNlcjpwYTpzcw==")));
  ASSERT_TRUE(origin.WaitForRequests(1, 5s));
  // Only the accepted request reaches the origin, and the proxy strips its credentials before
  // forwarding.
  EXPECT_FALSE(origin.Requests()[0].Header("Proxy-Authorization"));
}

}  // namespace
}  // namespace lirato::testing
