// HttpRequestWinHttp on the wire against the recording server and the forward proxy: the
// request it builds, the numbered failure texts, and the response handling (status text,
// cookies, redirect target, body and charset re-decoding).
#include "net/http_request_winhttp.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/net/transport_test_setup.h"
#include "tests/support/recording_server.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::ForwardProxy;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;

// SetUp restores the test transport before every test, so a test that installs other transport
// settings cannot affect the tests after it.
class WinHttpTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::UseTestTransport(); }

  static RecordedRequest OnlyRequest(const RecordingServer& server) {
    auto requests = server.Requests();
    // Exactly one request is expected. An empty record is returned when none arrived, so the
    // caller's checks fail on values instead of indexing an empty list.
    EXPECT_EQ(requests.size(), 1u);
    return requests.empty() ? RecordedRequest{} : requests.front();
  }
  // The one request that call sends to a fresh recording server.
  static RecordedRequest SentRequest(WinHttpCall call) {
    RecordingServer server;
    // The call is a local copy, so whatever the routine writes back is dropped and only what the
    // server recorded is returned.
    HttpRequestWinHttp(Text(server.Url("/")), call);
    return OnlyRequest(server);
  }
  // Names compare exactly, case included, and values come in the order received. That is why a
  // name sent in a different case does not count here.
  static std::vector<std::string> Values(const RecordedRequest& request, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [n, v] : request.headers) {
      if (n == name) values.push_back(v);
    }
    return values;
  }
  // The server closes when its block ends, leaving a port number on which nothing listens for the
  // refused-connection case.
  static std::string ClosedPortUrl() {
    uint16_t port;
    {
      RecordingServer gone;
      port = gone.Port();
    }
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }
  // A call whose outputs hold markers, to see which ones a path writes.
  static WinHttpCall MarkedCall() {
    // Each output holds "mark" beforehand, so a test can tell which outputs a failure path wrote.
    WinHttpCall call;
    call.returnedCookies = "mark";
    call.returnedHeaders = "mark";
    call.redirectTarget = "mark";
    call.responseBytes = Bytes(std::string("mark"));
    return call;
  }
};

// --- The request ---------------------------------------------------------------------

TEST_F(WinHttpTest, TokenCallSendsTheDefaultLines) {
  RecordingServer server(RecordingServer::Options{.tls = true});
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = R"({"access_token":"t"})"}; });

  // Called with only a URL, the routine sends a GET with the default header lines and returns the
  // body as text.
  const Text page = HttpRequestWinHttp(Text(server.Url("/oauth/2.0/token?grant_type=client_credentials")));

  EXPECT_EQ(page, Text(R"({"access_token":"t"})"));
  const RecordedRequest request = OnlyRequest(server);
  EXPECT_EQ(request.requestLine, "GET /oauth/2.0/token?grant_type=client_credentials HTTP/1.1");
  // The header block must match exactly and in this order, so a GET carries no Content-Type,
  // Connection or Cookie line by default.
  EXPECT_EQ(request.headerBlock, "Host: " + server.HostPort() +
                                     "\r\nUser-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"
                                     "\r\nAccept: text/html, application/xhtml+xml, */*"
                                     "\r\nAccept-Encoding: gbk, GB2312"
                                     "\r\nAccept-Language: zh-cn"
                                     "\r\nCache-Control: no-cache");
}

TEST_F(WinHttpTest, MethodNumbersAndFormContentType) {
  struct Row {
    int32_t method;
    const char* extraHeaders;
    const char* verb;
    std::vector<std::string> contentTypes;
  };
  // Method 8 and -1 both send GET, 5 sends DELETE, and 1 sends POST. A POST gains the form content
  // type unless the extra headers name one, and the lower-case name given there arrives
  // capitalised in its place.
  const Row rows[] = {
      {8, "", "GET", {}},
      {-1, "", "GET", {}},
      {5, "", "DELETE", {}},
      {1, "", "POST", {"application/x-www-form-urlencoded"}},
      {1, "content-type: text/plain", "POST", {"text/plain"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    WinHttpCall call;
    call.method = row.method;
    call.extraHeaders = row.extraHeaders;
    const RecordedRequest request = SentRequest(call);
    EXPECT_EQ(request.method, row.verb);
    EXPECT_EQ(Values(request, "Content-Type"), row.contentTypes);
  }
}

TEST_F(WinHttpTest, BodyBytesWinAndAnyVerbCarriesABody) {
  RecordingServer server;
  WinHttpCall both;
  both.method = 1;
  both.bodyText = "text";
  // When both bodies are set, the byte body is sent, and its zero byte arrives intact with all 6
  // bytes. The second call shows that a GET carrying bodyText stays a GET and still sends the
  // body.
  both.bodyBytes = Bytes(std::string("by\0tes", 6));
  HttpRequestWinHttp(Text(server.Url("/")), both);
  WinHttpCall get;
  get.bodyText = "q=1";
  HttpRequestWinHttp(Text(server.Url("/g")), get);

  // Both requests must be recorded before the list is read and indexed.
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  const auto requests = server.Requests();
  EXPECT_EQ(requests[0].body, std::string("by\0tes", 6));
  EXPECT_EQ(requests[1].method, "GET");
  EXPECT_EQ(requests[1].body, "q=1");
}

TEST_F(WinHttpTest, EmptyPathRequestsTheRootWithoutTheQuery) {
  RecordingServer server;
  // With no path the routine asks for "/" and drops the query; a given path keeps its case and its
  // query.
  HttpRequestWinHttp(Text("http://" + server.HostPort() + "?x=1"));
  HttpRequestWinHttp(Text("http://" + server.HostPort() + "/P/q?X=1"));
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  EXPECT_EQ(server.Requests()[0].target, "/");
  EXPECT_EQ(server.Requests()[1].target, "/P/q?X=1");
}

TEST_F(WinHttpTest, UserAgentLines) {
  struct Row {
    const char* extraHeaders;
    std::vector<std::string> agents;
  };
  // "user-agent: X" replaces the default agent. "User-Agent:X", with no space after the colon,
  // does not, so both lines arrive with the caller's first.
  const Row rows[] = {
      {"user-agent: X", {"X"}},
      {"User-Agent:X", {"X", "Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extraHeaders);
    WinHttpCall call;
    call.extraHeaders = row.extraHeaders;
    EXPECT_EQ(Values(SentRequest(call), "User-Agent"), row.agents);
  }
}

TEST_F(WinHttpTest, KeepAliveLineRemoval) {
  struct Row {
    const char* extraHeaders;
    bool defaults;
    bool normalize;
    std::vector<std::string> connectionLines;  // as received, any case of the name
  };
  // Only "Connection: keep-alive" followed by CR LF is removed, and only when default headers and
  // normalisation are both on. A close line, a lower-case name with normalisation off, and a final
  // line without CR LF all survive.
  const Row rows[] = {
      {"Connection: keep-alive\r\nX-A: 1", true, true, {}},
      {"Connection: close\r\nX-A: 1", true, true, {"Connection: close"}},
      {"connection: keep-alive\r\nX-A: 1", true, false, {"connection: keep-alive"}},
      {"Connection: keep-alive", false, true, {"Connection: keep-alive"}},  // last line: no CR LF to match
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.extraHeaders);
    WinHttpCall call;
    call.extraHeaders = row.extraHeaders;
    call.addDefaultHeaders = row.defaults;
    call.normalizeHeaders = row.normalize;
    std::vector<std::string> lines;
    for (const auto& [name, value] : SentRequest(call).headers) {
      // Both spellings are gathered because, with normalisation off, the name arrives exactly as
      // the caller wrote it.
      if (name == "Connection" || name == "connection") lines.push_back(name + ": " + value);
    }
    EXPECT_EQ(lines, row.connectionLines);
  }
}

TEST_F(WinHttpTest, CookieLine) {
  struct Row {
    const char* sendCookies;
    const char* extraHeaders;
    bool normalize;
    std::vector<std::string> cookieValues;
  };
  // sendCookies may carry its own "Cookie: " prefix, which is not doubled. A cookie line in the
  // extra headers wins over sendCookies, and empty cookies send no line.
  const Row rows[] = {
      {"a=1", "", true, {"a=1"}},
      {"a=1", "", false, {"a=1"}},
      {"Cookie: a=1", "", true, {"a=1"}},
      {"a=1", "cookie: b=2", true, {"b=2"}},
      {"", "", true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sendCookies);
    WinHttpCall call;
    call.sendCookies = row.sendCookies;
    call.extraHeaders = row.extraHeaders;
    call.normalizeHeaders = row.normalize;
    const RecordedRequest request = SentRequest(call);
    EXPECT_EQ(Values(request, "Cookie"), row.cookieValues);
    // With no extra headers the Cookie line comes last, directly after Cache-Control.
    if (!row.cookieValues.empty() && row.extraHeaders[0] == '\0') {
      EXPECT_EQ(request.headers.back().first, "Cookie");  // after the Cache-Control line
      EXPECT_EQ(request.headers[request.headers.size() - 2].first, "Cache-Control");
    }
  }
}

TEST_F(WinHttpTest, CookiesSetAlongARedirectChainTravelOnlyWhenCookiesWereGiven) {
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given);
    RecordingServer server;
    server.SetResponder([](const RecordedRequest& request) {
      if (request.target == "/login") {
        return ScriptedReply{.status = "302 Found", .headers = {{"Set-Cookie", "r=1; Path=/"}, {"Location", "/home"}}};
      }
      return ScriptedReply{.body = "home"};
    });
    WinHttpCall call;
    if (given) call.sendCookies = "a=1";
    EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/login")), call), Text("home"));
    ASSERT_TRUE(server.WaitForRequests(2, 5s));
    // The raw request text is searched, so "r=1" counts wherever it appears in the second request.
    const std::string cookies = server.Requests()[1].raw;
    EXPECT_EQ(cookies.find("r=1") != std::string::npos, given);
    // One Cookie line holds the cookie set on the way and the caller's own.
    const std::vector<std::string> lines = Values(server.Requests()[1], "Cookie");
    if (given) {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_THAT(lines[0], HasSubstr("r=1"));
      EXPECT_THAT(lines[0], HasSubstr("a=1"));
    } else {
      EXPECT_TRUE(lines.empty());
    }
  }
}

// Redirects followed by the routine: a PUT answered by 302 arrives as a PUT with its body,
// a DELETE answered by 303 becomes a GET, never a DELETE of the other resource.
TEST_F(WinHttpTest, RedirectedPutAndDelete) {
  struct Row {
    int32_t method;
    const char* status;
    const char* method2;
    const char* body2;
  };
  // Method 3 is PUT, 5 DELETE and 1 POST. A 302 keeps a PUT with its body but turns a POST into a
  // body-less GET, a 303 always gives a body-less GET, and a 307 keeps the POST and its body.
  const Row rows[] = {
      {3, "302 Found", "PUT", "data"},
      {3, "303 See Other", "GET", ""},
      {5, "303 See Other", "GET", ""},
      {1, "302 Found", "GET", ""},
      {1, "307 Temporary Redirect", "POST", "data"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.method) + " " + row.status);
    RecordingServer server;
    const std::string status = row.status;
    // The status is captured by value because the responder runs on the server's side while the
    // row loop moves on.
    server.SetResponder([status](const RecordedRequest& request) {
      if (request.target == "/from") return ScriptedReply{.status = status, .headers = {{"Location", "/to"}}};
      return ScriptedReply{.body = "arrived"};
    });
    WinHttpCall call;
    call.method = row.method;
    call.bodyText = "data";
    EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/from")), call), Text("arrived"));
    ASSERT_TRUE(server.WaitForRequests(2, 5s));
    EXPECT_EQ(server.Requests()[1].method, row.method2);
    EXPECT_EQ(server.Requests()[1].body, row.body2);
  }
}

TEST_F(WinHttpTest, ServerCredentialPairs) {
  struct Row {
    const char* user;
    const char* password;
    std::vector<std::string> authorization;
  };
  // The Authorization line is sent only when both user and password are non-empty.
  const Row rows[] = {
      {"u", "p", {"Basic dTpw"}},
      {"u", "", {}},
      {"", "p", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.user) + "/" + row.password);
    WinHttpCall call;
    call.serverUser = row.user;
    call.serverPassword = row.password;
    EXPECT_EQ(Values(SentRequest(call), "Authorization"), row.authorization);
  }
}

// The proxy is given as host and port with no scheme.
TEST_F(WinHttpTest, ProxyForms) {
  ForwardProxy proxy;
  RecordingServer plain;
  plain.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "plain"}; });
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "tls"}; });

  WinHttpCall http;
  http.proxy = Text(proxy.HostPort());
  EXPECT_EQ(HttpRequestWinHttp(Text(plain.Url("/a")), http), Text("plain"));
  WinHttpCall https;
  https.proxy = Text(proxy.HostPort());
  EXPECT_EQ(HttpRequestWinHttp(Text(tls.Url("/b")), https), Text("tls"));

  const auto received = proxy.Received();
  ASSERT_EQ(received.size(), 2u);
  // Plain HTTP goes to the proxy as a GET with the full URL, while HTTPS opens a CONNECT tunnel to
  // the host and port.
  EXPECT_EQ(received[0].first, "GET " + plain.Url("/a") + " HTTP/1.1");
  EXPECT_EQ(received[1].first, "CONNECT " + tls.HostPort() + " HTTP/1.1");
}

TEST_F(WinHttpTest, EmptyProxyIgnoresTheEnvironment) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "direct"}; });
  ::setenv("http_proxy", "http://127.0.0.1:1", 1);
  // The environment names a proxy on port 1, yet an empty proxy field still connects directly. The
  // variable is removed right after, so later tests do not inherit it.
  const Text page = HttpRequestWinHttp(Text(server.Url("/")));
  ::unsetenv("http_proxy");
  EXPECT_EQ(page, Text("direct"));
}

TEST_F(WinHttpTest, ProxyCredentialPairs) {
  ForwardProxy proxy(ForwardProxy::Options{.requiredCredentials = std::make_pair("pu", "pp")});
  RecordingServer plain;
  plain.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "through"}; });
  RecordingServer tls(RecordingServer::Options{.tls = true});
  struct Row {
    const char* user;
    const char* password;
    bool passes;
  };
  for (const Row& row : {Row{"pu", "pp", true}, Row{"pu", "", false}, Row{"", "pp", false}}) {
    SCOPED_TRACE(std::string(row.user) + "/" + row.password);
    WinHttpCall http;
    http.proxy = Text(proxy.HostPort());
    http.proxyUser = row.user;
    http.proxyPassword = row.password;
    const Text page = HttpRequestWinHttp(Text(plain.Url("/")), http);
    // Through the proxy with a bad pair, the proxy's own 407 becomes the status text and the page
    // stays empty.
    EXPECT_EQ(http.statusText, Text(row.passes ? "200 OK" : "407 Proxy Authentication Required"));
    EXPECT_EQ(page, Text(row.passes ? "through" : ""));

    WinHttpCall https;
    https.proxy = Text(proxy.HostPort());
    https.proxyUser = row.user;
    https.proxyPassword = row.password;
    HttpRequestWinHttp(Text(tls.Url("/")), https);
    // A refused CONNECT is reported as the 711 text rather than as 407, because no response from
    // the target ever arrives.
    EXPECT_EQ(https.statusText, row.passes ? Text("200 OK") : Gbk("711 发送请求失败!"));
  }
}

// --- Failures ------------------------------------------------------------------------

TEST_F(WinHttpTest, FailureTextsBeforeAnyResponse) {
  struct Row {
    std::string what;
    std::string url;
    const char* statusText;
    int32_t timeoutSeconds = 0;
  };
  RecordingServer silent;
  silent.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
  RecordingServer closing;
  closing.SetResponder([](const RecordedRequest&) { return ScriptedReply{.raw = std::string()}; });
  RecordingServer garbage;
  garbage.SetResponder([](const RecordedRequest&) { return ScriptedReply{.raw = std::string("SPAM\r\n\r\n")}; });
  RecordingServer slow;
  slow.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "late", .delay = 3s}; });
  // URL parsing failures give 701 before anything is sent, a refused connection gives 711, and
  // silence, a late reply, a close with no reply or a non-HTTP reply give 712.
  const Row rows[] = {
      {"empty url", "", "701 解析URL地址失败!"},
      {"no scheme", "127.0.0.1/x", "701 解析URL地址失败!"},
      {"other scheme", "ftp://127.0.0.1/x", "701 解析URL地址失败!"},
      {"no host", "http:///x", "701 解析URL地址失败!"},
      {"port out of range", "http://127.0.0.1:70000/", "701 解析URL地址失败!"},
      {"refused connection", ClosedPortUrl(), "711 发送请求失败!"},
      {"silence beyond the time-out", silent.Url("/"), "712 服务器未响应!", 1},
      {"reply too late", slow.Url("/"), "712 服务器未响应!", 1},
      {"closed without a reply", closing.Url("/"), "712 服务器未响应!"},
      {"no HTTP reply", garbage.Url("/"), "712 服务器未响应!"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Starting from marked outputs proves that none of these paths writes headers, cookies,
    // redirect target or response bytes.
    WinHttpCall call = MarkedCall();
    call.timeoutSeconds = row.timeoutSeconds;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpRequestWinHttp(Text(row.url), call), Text());
    // The 1-second time-outs on the silent and slow rows keep every row well inside this bound.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6s);
    EXPECT_EQ(call.statusText, Gbk(row.statusText));
    EXPECT_EQ(call.returnedHeaders, Text("mark"));
    EXPECT_EQ(call.returnedCookies, Text("mark"));
    EXPECT_EQ(call.redirectTarget, Text("mark"));
    EXPECT_EQ(call.responseBytes.str(), "mark");
  }
}

TEST_F(WinHttpTest, TimeoutBelowOneSecondMeansThirty) {
  RecordingServer slow;
  slow.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "late", .delay = 1500ms}; });
  // Zero and negative time-outs are read as thirty seconds, so a reply 1.5 s late still arrives.
  for (const int32_t seconds : {0, -5}) {
    SCOPED_TRACE(seconds);
    WinHttpCall call;
    call.timeoutSeconds = seconds;
    EXPECT_EQ(HttpRequestWinHttp(Text(slow.Url("/")), call), Text("late"));
  }
}

TEST_F(WinHttpTest, TimeoutBoundsSilenceNotTheWholeTransfer) {
  // Bytes keep coming for longer than the time-out, never pausing that long.
  RecordingServer server;
  const std::string body(300, 's');
  // The 300 bytes dripped 5 ms apart take about 1.5 s in total, yet the line is never silent for a
  // whole second.
  server.SetResponder([&](const RecordedRequest&) { return ScriptedReply{.body = body, .drip = 5ms}; });
  WinHttpCall call;
  call.timeoutSeconds = 1;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text(body));
  // The elapsed time must exceed the time-out, which proves the transfer outlived it and was not
  // cut short.
  EXPECT_GT(std::chrono::steady_clock::now() - start, 1s);
  EXPECT_EQ(call.statusText, Text("200 OK"));
}

TEST_F(WinHttpTest, HeaderBlockWithANonHeaderLineIsRefused) {
  RecordingServer server;
  WinHttpCall call = MarkedCall();
  // With normalisation off, a line without a colon makes the routine give the 710 text before
  // connecting, so the server records nothing.
  call.extraHeaders = "X-A: 1\r\nnot a header";
  call.normalizeHeaders = false;
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text());
  EXPECT_EQ(call.statusText, Gbk("710 设置协议头失败!"));
  EXPECT_TRUE(server.Requests().empty());
  // Normalisation drops such a line, and an empty block is accepted.
  WinHttpCall normalised;
  // Normalisation is on by default and drops the colon-less line, so this request goes through.
  normalised.extraHeaders = "X-A: 1\r\nnot a header";
  HttpRequestWinHttp(Text(server.Url("/")), normalised);
  WinHttpCall empty;
  // Without defaults and extra headers the header block is empty, and that is accepted.
  empty.addDefaultHeaders = false;
  HttpRequestWinHttp(Text(server.Url("/")), empty);
  EXPECT_EQ(normalised.statusText, Text("200 OK"));
  EXPECT_EQ(empty.statusText, Text("200 OK"));
}

TEST_F(WinHttpTest, CertificateThatDoesNotVerifyIsRefused) {
  RecordingServer tls(RecordingServer::Options{.tls = true});
  TransportSettings other = testing::TestTransportSettings();
  other.caFile = testing::GetTestCertificates().otherCaFile;
  // A CA file that did not sign the server's certificate makes the handshake fail. The result is
  // the 711 text, and no request is recorded.
  InitTransport(other);
  WinHttpCall call;
  EXPECT_EQ(HttpRequestWinHttp(Text(tls.Url("/")), call), Text());
  EXPECT_EQ(call.statusText, Gbk("711 发送请求失败!"));
  EXPECT_TRUE(tls.Requests().empty());
  // The test transport is restored here so the trusted call below, and later tests, verify against
  // the right CA.
  testing::UseTestTransport();
  WinHttpCall trusted;
  HttpRequestWinHttp(Text(tls.Url("/")), trusted);
  EXPECT_EQ(trusted.statusText, Text("200 OK"));
}

TEST_F(WinHttpTest, BodyBrokenAfterTheHeadersKeepsWhatArrivedAndSaysSo) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    // The connection closes after 300 of the 1000 body bytes.
    return ScriptedReply{.headers = {{"Set-Cookie", "a=1"}}, .body = std::string(1000, 'x'), .closeAfterBodyBytes = 300};
  });
  WinHttpCall call;
  const Text page = HttpRequestWinHttp(Text(server.Url("/")), call);
  // Unlike the failures before any response, a broken body still fills headers, cookies and
  // response bytes, and returns what arrived.
  EXPECT_EQ(call.statusText, Gbk("713 读取数据失败!"));
  EXPECT_EQ(call.responseBytes.str(), std::string(300, 'x'));
  EXPECT_EQ(page, Text(std::string(300, 'x')));
  EXPECT_THAT(call.returnedHeaders.str(), ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_EQ(call.returnedCookies, Text("a=1"));
}

// The time-out bounds silence mid-body too: a pause half a second beyond it breaks the read.
TEST_F(WinHttpTest, SilenceMidBodyBeyondTheTimeoutBreaksTheRead) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    // After 10 bytes the server pauses 1.5 s, longer than the 1-second time-out.
    return ScriptedReply{.body = std::string(100, 'p'), .pauseAfterBodyBytes = 10, .pause = 1500ms};
  });
  WinHttpCall call;
  call.timeoutSeconds = 1;
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text(std::string(10, 'p')));
  EXPECT_EQ(call.statusText, Gbk("713 读取数据失败!"));
}

TEST_F(WinHttpTest, AbandonEndsTheRequestPromptly) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
  WinHttpCall call;
  const auto start = std::chrono::steady_clock::now();
  // The abandon callback turns true after 300 ms; the routine must notice it while waiting and end
  // with the 712 text.
  call.abandon = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(call.statusText, Gbk("712 服务器未响应!"));
}

// --- Response handling ---------------------------------------------------------------

TEST_F(WinHttpTest, StatusTextAndErrorPage) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.status = "404 Not Found", .body = "no such page"}; });
  WinHttpCall call;
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text("no such page"));
  EXPECT_EQ(call.statusText, Text("404 Not Found"));
  // The returned headers hold the status line and every header line, ending with the blank line;
  // an error status still returns its body.
  EXPECT_EQ(call.returnedHeaders, Text("HTTP/1.1 404 Not Found\r\nContent-Length: 12\r\n\r\n"));
  EXPECT_EQ(call.responseBytes.str(), "no such page");
}

TEST_F(WinHttpTest, SetCookieCollectionAndMerge) {
  struct Row {
    std::string replyHead;  // header lines after the status line
    const char* returnedBefore;
    const char* sendCookies;
    bool autoMerge;
    const char* returnedAfter;
  };
  // Only exact "Set-Cookie: " lines count, and each contributes its name=value without attributes,
  // joined by "; ". With no such line, earlier returned cookies stay. Auto-merge puts new cookies
  // before the sent ones, replacing equal names, and "deleted" removes the name.
  const Row rows[] = {
      {"Set-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n", "", "", true, "a=1; b=2"},
      {"set-cookie: c=3\r\nSet-Cookie:c=4\r\n", "", "", true, ""},
      {"X-A: 1\r\n", "", "", true, ""},
      {"X-A: 1\r\n", "x=1", "", true, "x=1"},
      {"Set-Cookie: a=1\r\n", "x=1", "", true, "x=1; a=1"},
      {"Set-Cookie: b=3\r\n", "", "a=1; b=2", true, "b=3; a=1"},
      {"Set-Cookie: b=3\r\n", "", "a=1; b=2", false, "b=3"},
      {"Set-Cookie: a=deleted\r\n", "", "a=1; b=2", true, "b=2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.replyHead);
    RecordingServer server;
    // The row is captured by reference, which holds only because the request completes within the
    // same loop iteration.
    server.SetResponder([&](const RecordedRequest&) {
      return ScriptedReply{.raw = "HTTP/1.1 200 OK\r\n" + row.replyHead + "Content-Length: 0\r\nConnection: close\r\n\r\n"};
    });
    WinHttpCall call;
    call.returnedCookies = row.returnedBefore;
    call.sendCookies = row.sendCookies;
    call.autoMergeCookies = row.autoMerge;
    HttpRequestWinHttp(Text(server.Url("/")), call);
    EXPECT_EQ(call.returnedCookies, Text(row.returnedAfter));
  }
}

// A server's bytes that are no GBK (Latin-1, UTF-8) become "?" in the block, so they
// can never pair with the CR LF after them: no later line is lost, and the status text
// ends with its line.
TEST_F(WinHttpTest, StrayBytesInTheResponseHeadersBecomeQuestionMarks) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.raw = std::string("HTTP/1.1 200 \xC3\xA9t\xE9\r\nX-Name: caf\xE9\r\nSet-Cookie: b=2\r\n"
                                            "Location: /\xE4\xBD\xA0\r\nContent-Length: 2\r\n\r\nok")};
  });
  WinHttpCall call;
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call), Text("ok"));
  EXPECT_EQ(call.statusText, Text("200 \xC3\xA9t?"));
  // The cookie line after a stray byte still reaches the returned cookies, which shows that no
  // line was swallowed.
  EXPECT_EQ(call.returnedCookies, Text("b=2"));
  EXPECT_EQ(call.redirectTarget, Text("/\xE4\xBD?"));
  EXPECT_EQ(call.returnedHeaders, Text("HTTP/1.1 200 \xC3\xA9t?\r\nX-Name: caf?\r\nSet-Cookie: b=2\r\n"
                                       "Location: /\xE4\xBD?\r\nContent-Length: 2\r\n\r\n"));
}

TEST_F(WinHttpTest, RedirectTarget) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest& request) {
    if (request.target == "/moved") {
      return ScriptedReply{.status = "302 Found", .headers = {{"Location", "/next"}}};
    }
    if (request.target == "/lower") {
      return ScriptedReply{.raw = std::string("HTTP/1.1 301 Moved\r\nlocation: /x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")};
    }
    return ScriptedReply{.body = "next"};
  });
  WinHttpCall stay;
  // With noRedirect the 302 itself is the answer, and its Location value is kept.
  stay.noRedirect = true;
  HttpRequestWinHttp(Text(server.Url("/moved")), stay);
  EXPECT_EQ(stay.statusText, Text("302 Found"));
  EXPECT_EQ(stay.redirectTarget, Text("/next"));

  // A lower-case "location" name is still read here.
  WinHttpCall lower;
  lower.noRedirect = true;
  HttpRequestWinHttp(Text(server.Url("/lower")), lower);
  EXPECT_EQ(lower.redirectTarget, Text("/x"));

  WinHttpCall follow;
  // Following a redirect leaves redirectTarget as it was, and the returned headers describe only
  // the final response.
  follow.redirectTarget = "kept";
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/moved")), follow), Text("next"));
  EXPECT_EQ(follow.statusText, Text("200 OK"));
  EXPECT_EQ(follow.redirectTarget, Text("kept"));
  EXPECT_EQ(follow.returnedHeaders, Text("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n"));
}

TEST_F(WinHttpTest, RedirectFromHttpsToHttpIsTheAnswer) {
  RecordingServer plain;
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([&](const RecordedRequest&) {
    return ScriptedReply{.status = "302 Found", .headers = {{"Location", plain.Url("/p")}}, .body = "see there"};
  });
  WinHttpCall call;
  // A redirect from HTTPS to HTTP is not followed: its own body and status are returned, and the
  // plain server sees nothing.
  EXPECT_EQ(HttpRequestWinHttp(Text(tls.Url("/")), call), Text("see there"));  // the redirect is the answer
  EXPECT_EQ(call.statusText, Text("302 Found"));
  EXPECT_EQ(call.redirectTarget, Text(plain.Url("/p")));
  EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(WinHttpTest, LargeBodyAndZeroBytes) {
  std::string big;
  // The body grows to at least 3 << 19 = 1,572,864 bytes and is sent chunked.
  for (int i = 0; big.size() < (3u << 19); ++i) big += std::to_string(i) + ";";
  RecordingServer server;
  server.SetResponder([&](const RecordedRequest& request) {
    if (request.target == "/zero") return ScriptedReply{.body = std::string("ab\0cd", 5)};
    return ScriptedReply{.body = big, .chunked = true};
  });
  WinHttpCall large;
  // A plain boolean check keeps a failure from printing megabyte-long strings.
  EXPECT_TRUE(HttpRequestWinHttp(Text(server.Url("/big")), large) == Text(big));
  EXPECT_TRUE(large.responseBytes.str() == big);

  WinHttpCall zero;
  // The returned text stops at the zero byte, while responseBytes keeps all 5 bytes.
  EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/zero")), zero), Text("ab"));
  EXPECT_EQ(zero.responseBytes.str(), std::string("ab\0cd", 5));
}

TEST_F(WinHttpTest, PageDecodedAgainInTheDeclaredCharset) {
  const std::string utf8Text = "\xE4\xBD\xA0\xE5\xA5\xBD";  // 你好 in UTF-8
  const std::string head = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  struct Row {
    std::string what;
    std::string body;
    std::string page;  // expected, as GBK bytes
  };
  // GBK-encoded bodies are expected back unchanged when a GBK-family charset is declared.
  const std::string gbkText = Gbk(utf8Text).str();
  // A declaration placed after 1100 bytes of padding is not found, and the page stays as received.
  const std::string padding(1100, ' ');
  const Row rows[] = {
      {"utf-8 declared", head + "utf-8\"></head>" + utf8Text, Gbk(head + "utf-8\"></head>" + utf8Text).str()},
      {"gb2312 declared", head + "gb2312\"></head>" + gbkText, head + "gb2312\"></head>" + gbkText},
      {"GBK in capitals", head + "GBK\"></head>" + gbkText, head + "GBK\"></head>" + gbkText},
      // "GB2312" names code page 936, as browsers read it: characters only GBK holds stay.
      {"GB2312 in capitals", head + "GB2312\"></head>\x81\x40\x81\x41" + gbkText,
       head + "GB2312\"></head>\x81\x40\x81\x41" + gbkText},
      {"iso-8859-1 is windows-1252", head + "iso-8859-1\"></head>\x80", head + "iso-8859-1\"></head>\x80"},
      // A byte-order mark before the tag hides nothing, and is not part of the page.
      {"utf-8 after a byte-order mark", "\xEF\xBB\xBF<meta charset=\"utf-8\">" + utf8Text,
       Gbk("<meta charset=\"utf-8\">" + utf8Text).str()},
      {"unknown charset", head + "x-no-such\"></head>" + utf8Text, head + "x-no-such\"></head>" + utf8Text},
      {"declared too late", padding + head + "utf-8\"></head>" + utf8Text, padding + head + "utf-8\"></head>" + utf8Text},
      {"split over two lines", "<meta\ncharset=utf-8>" + utf8Text, "<meta\ncharset=utf-8>" + utf8Text},
      {"JSON token reply", R"({"access_token":"24.abc"})", R"({"access_token":"24.abc"})"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingServer server;
    server.SetResponder([&](const RecordedRequest&) { return ScriptedReply{.body = row.body}; });
    WinHttpCall call;
    // Undeclared, unknown, late or split declarations leave the page unchanged. A UTF-8
    // declaration makes it converted, and a leading byte-order mark is left out of the page.
    EXPECT_EQ(HttpRequestWinHttp(Text(server.Url("/")), call).str(), row.page);
    // Whatever the conversion, responseBytes always holds the body exactly as sent.
    EXPECT_EQ(call.responseBytes.str(), row.body);
  }
}

}  // namespace
}  // namespace lirato
