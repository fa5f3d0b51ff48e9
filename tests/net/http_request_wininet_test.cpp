// HttpRequestWinInet and its URL helpers: the helpers on tables of URLs, the routine on
// the wire against the recording server (request bytes as sent, replies as scripted).
#include "net/http_request_wininet.h"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/cookie_store.h"
#include "tests/net/transport_test_setup.h"
#include "tests/support/recording_server.h"
#include "text/spaces.h"

namespace lirato {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ForwardProxy;
using testing::RecordedRequest;
using testing::RecordingServer;
using testing::ScriptedReply;

// The agent the request opens with: when the caller's block holds no User-Agent line, this exact
// text goes on the wire, so the tests compare it literally.
constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Each test starts with the test transport and an empty process cookie store, and the store is
// emptied again afterwards. Calls that leave cookies unset read and write that store, so without
// this a Set-Cookie from one test would show up in the next.
class WinInetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Some tests install other transport settings through InitTransport and do not put the
    // defaults back, so every test restores them here.
    testing::UseTestTransport();
    ClearProcessCookies();
  }
  void TearDown() override { ClearProcessCookies(); }

  // The one request the server got; fails the test when there is not exactly one.
  RecordedRequest OnlyRequest(const RecordingServer& server) {
    auto requests = server.Requests();
    EXPECT_EQ(requests.size(), 1u);
    // With no request recorded, an empty RecordedRequest is returned instead of calling front() on
    // an empty vector. The caller's field checks then fail on empty values.
    return requests.empty() ? RecordedRequest{} : requests.front();
  }

  // Names are kept in the order sent, duplicates included, so a comparison checks both which
  // headers went out and their order.
  static std::vector<std::string> HeaderNames(const RecordedRequest& request) {
    std::vector<std::string> names;
    for (const auto& [name, value] : request.headers) names.push_back(name);
    return names;
  }
};

// --- Requests on the wire ------------------------------------------------------------

TEST_F(WinInetTest, SynthesisCallSendsTheDefaultBlockAndTheForm) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "MP3"}; });
  const std::string url = server.Url("/text2audio");

  // The three-argument form: method 1 is POST, and the third argument is the form text sent as the
  // body.
  const Bytes reply = HttpRequestWinInet(Text(url), 1, "tex=%E4%BD%A0&lan=zh");

  EXPECT_EQ(reply.str(), "MP3");
  const RecordedRequest request = OnlyRequest(server);
  EXPECT_EQ(request.requestLine, "POST /text2audio HTTP/1.1");
  // The Referer is the request URL itself. Content-Length counts the form text: "tex=" is 4 bytes,
  // the three escapes are 9 and "&lan=zh" is 7, giving 20.
  EXPECT_EQ(request.headerBlock, "Host: " + server.HostPort() + "\r\nUser-Agent: " + kDefaultAgent +
                                     "\r\nAccept: */*\r\nReferer: " + url +
                                     "\r\nAccept-Language: zh-cn"
                                     "\r\nContent-Type: application/x-www-form-urlencoded"
                                     "\r\nContent-Length: 20");
  EXPECT_EQ(request.body, "tex=%E4%BD%A0&lan=zh");
}

TEST_F(WinInetTest, CallerSeesTheBlockAsSentAndTheBodyBytes) {
  RecordingServer server;
  WinInetCall call;
  call.method = 1;
  call.postText = "a=1";
  call.headers = "x-requested-with: y";
  // The call is passed by reference, and the routine writes back into it the block it built and
  // the bytes it posted.
  HttpRequestWinInet(Text(server.Url("/p")), call);

  // The block handed back is normalised ("x-requested-with" becomes "X-Requested-With") and
  // completed with Accept, Referer, Accept-Language and Content-Type. Host, User-Agent and
  // Content-Length are written on the wire but are not part of it.
  EXPECT_EQ(call.headers, Text("X-Requested-With: y\r\nAccept: */*\r\nReferer: " + server.Url("/p") +
                               "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded"));
  EXPECT_EQ(call.postBytes.str(), "a=1");
  // postBytes given wins over postText.
  WinInetCall bytesCall;
  // Method 3 is PUT, so the body is sent but no Content-Type is added.
  bytesCall.method = 3;
  bytesCall.postText = "text";
  // The length argument keeps the embedded NUL. Built from the literal alone, the string would
  // stop after "b".
  bytesCall.postBytes = Bytes(std::string("b\0y\xFFtes", 7));
  HttpRequestWinInet(Text(server.Url("/put")), bytesCall);
  // The same server takes both calls, so the second body is at index 1.
  ASSERT_TRUE(server.WaitForRequests(2, 5s));
  EXPECT_EQ(server.Requests()[1].body, std::string("b\0y\xFFtes", 7));
}

TEST_F(WinInetTest, MethodCodes) {
  struct Row {
    int32_t method;
    const char* verb;
    bool bodySent;
  };
  const Row rows[] = {
      {0, "GET", false},     {1, "POST", true},    {3, "PUT", true},  {4, "OPTIONS", true},
      {5, "DELETE", true},   {6, "TRACE", true},
      // Every method but GET carries the body, HEAD included (legal HTTP, though rare).
      {2, "HEAD", true},
      // Out of range: GET, no body and no Content-Type even with a body given.
      {8, "GET", false},     {-1, "GET", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.method);
    RecordingServer server;
    WinInetCall call;
    call.method = row.method;
    call.postText = "data";
    HttpRequestWinInet(Text(server.Url("/m")), call);
    const RecordedRequest request = OnlyRequest(server);
    EXPECT_EQ(request.method, row.verb);
    EXPECT_EQ(request.body, row.bodySent ? "data" : "");
    EXPECT_EQ(request.Header("Content-Length").has_value(), row.bodySent);
    // Content-Length follows whether a body is sent, but Content-Type is added only for POST, not
    // for PUT, DELETE or the other verbs that also carry the body.
    EXPECT_EQ(request.Header("Content-Type").has_value(), row.method == 1);
  }
}

TEST_F(WinInetTest, HostIsLowerCasedWhileTheTargetKeepsItsCase) {
  RecordingServer server;
  // The upper-cased host must still resolve to the local server. Only the Host header is
  // lower-cased; the path and query go out as written.
  HttpRequestWinInet(Text("http://LOCALHOST:" + std::to_string(server.Port()) + "/A?B=C"));
  const RecordedRequest request = OnlyRequest(server);
  EXPECT_EQ(request.target, "/A?B=C");
  EXPECT_EQ(request.Header("Host"), "localhost:" + std::to_string(server.Port()));
}

TEST_F(WinInetTest, SecureUrlsInAnyCaseGoOverTls) {
  RecordingServer server(RecordingServer::Options{.tls = true});
  server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "secret"}; });
  // The scheme is upper case here, yet TLS is still chosen.
  const std::string url = "HTTPS://127.0.0.1:" + std::to_string(server.Port()) + "/s";
  EXPECT_EQ(HttpRequestWinInet(Text(url)).str(), "secret");
  EXPECT_TRUE(OnlyRequest(server).tls);
}

TEST_F(WinInetTest, UserAgentLineOfTheBlockIsTheOnlyOneSent) {
  const std::pair<const char*, const char*> rows[] = {
      {"user-agent: X", "X"},          // normalised, and sent once
      {"Accept: */*", kDefaultAgent},  // none in the block: the agent the request opened with
  };
  for (const auto& [headers, expected] : rows) {
    SCOPED_TRACE(headers);
    RecordingServer server;
    WinInetCall call;
    call.headers = headers;
    HttpRequestWinInet(Text(server.Url("/")), call);
    const RecordedRequest request = OnlyRequest(server);
    int agents = 0;
    for (const auto& [name, value] : request.headers) {
      if (name == "User-Agent") {
        ++agents;
        EXPECT_EQ(value, expected);
      }
    }
    // A count of 1 rules out both a missing agent and the default being sent next to the caller's.
    EXPECT_EQ(agents, 1);
  }
}

// With both switches off, the caller's block is kept as given (lower-case "x-a", no Accept,
// Referer or Accept-Language). Only the cookie line is appended.
TEST_F(WinInetTest, CompletionAndNormalisationOff) {
  struct Row {
    const char* headers;
    // Left unset, the cookies come from the process store, which the fixture has emptied. Set,
    // they are used as given.
    std::optional<const char*> cookies;
    const char* blockAfter;
    std::vector<std::string> sentNames;  // after Host and User-Agent
  };
  const Row rows[] = {
      {"x-a: 1", std::nullopt, "x-a: 1", {"x-a"}},
      {"x-a: 1", "a=1", "x-a: 1\r\nCookie: a=1", {"x-a", "Cookie"}},
      {"", "a=1", "\r\nCookie: a=1", {"Cookie"}},
      {"", "Cookie: a=1", "\r\nCookie: a=1", {"Cookie"}},
      {"", std::nullopt, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.headers);
    RecordingServer server;
    WinInetCall call;
    call.headers = row.headers;
    if (row.cookies) call.cookies = Text(*row.cookies);
    call.completeHeaders = false;
    call.normalizeHeaders = false;
    HttpRequestWinInet(Text(server.Url("/")), call);
    EXPECT_EQ(call.headers, Text(row.blockAfter));
    std::vector<std::string> expected = {"Host", "User-Agent"};
    expected.insert(expected.end(), row.sentNames.begin(), row.sentNames.end());
    EXPECT_EQ(HeaderNames(OnlyRequest(server)), expected);
  }
}

// The cookie text becomes the value of a single Cookie header. A leading "Cookie: " is dropped,
// and "a=1; b=2" stays together on one line.
TEST_F(WinInetTest, CookiesGivenAreSentAsOneLine) {
  const std::pair<const char*, const char*> rows[] = {
      {"a=1", "a=1"},
      {"Cookie: a=1; b=2", "a=1; b=2"},
  };
  for (const auto& [cookies, sent] : rows) {
    SCOPED_TRACE(cookies);
    RecordingServer server;
    WinInetCall call;
    call.cookies = Text(cookies);
    HttpRequestWinInet(Text(server.Url("/")), call);
    EXPECT_EQ(OnlyRequest(server).Header("Cookie"), sent);
  }
}

// Only the cookie text decides how the cookie line is written: a block that itself holds
// "Cookie:" somewhere keeps it, and the request still goes out whole.
TEST_F(WinInetTest, CookieLineBesideTheBlocksOwnCookieText) {
  struct Row {
    const char* headers;
    std::vector<std::string> cookieValues;
  };
  const Row rows[] = {
      {"Cookie: b=2", {"b=2", "a=1"}},
      {"X-Cookie: z", {"a=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.headers);
    RecordingServer server;
    server.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "sent"}; });
    WinInetCall call;
    call.headers = row.headers;
    call.cookies = Text("a=1");
    call.completeHeaders = false;
    // The block's own "Cookie: b=2" goes out first and the appended "a=1" line second. "X-Cookie:
    // z" holds "Cookie:" inside it but stays an ordinary header.
    EXPECT_EQ(HttpRequestWinInet(Text(server.Url("/")), call).str(), "sent");
    EXPECT_EQ(call.headers, Text(std::string(row.headers) + "\r\nCookie: a=1"));
    std::vector<std::string> values;
    for (const auto& [name, value] : OnlyRequest(server).headers) {
      if (name == "Cookie") values.push_back(value);
    }
    EXPECT_EQ(values, row.cookieValues);
  }
}

// A server's bytes that are no GBK never move a line boundary of the block read back.
TEST_F(WinInetTest, StrayBytesInTheResponseHeadersBecomeQuestionMarks) {
  RecordingServer server;
  // The raw reply has two lines whose values end in a byte that forms no character with what
  // follows, and a Set-Cookie line after each of them.
  server.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.raw = std::string("HTTP/1.1 200 OK\r\nX-Name: caf\xE9\r\nSet-Cookie: b=2\r\n"
                                            "X-Utf8: \xE4\xBD\xA0\r\nSet-Cookie: c=3\r\nContent-Length: 2\r\n\r\nok")};
  });
  WinInetCall call;
  EXPECT_EQ(HttpRequestWinInet(Text(server.Url("/")), call).str(), "ok");
  // Each such byte becomes one "?" and the CR LF after it survives. In the last value the first
  // two bytes are kept as a pair and only the lone third byte is replaced, so the count of lines
  // is unchanged.
  EXPECT_EQ(call.returnedHeaders, Text("HTTP/1.1 200 OK\r\nX-Name: caf?\r\nSet-Cookie: b=2\r\nX-Utf8: \xE4\xBD?\r\n"
                                       "Set-Cookie: c=3\r\nContent-Length: 2\r\n\r\n"));
  // Both Set-Cookie lines are still found, including the one after the altered lines.
  EXPECT_EQ(call.returnedCookies, Text("b=2; c=3"));
}

// The six calls run in order on one server and are checked by index afterwards. Index 4, the /drop
// call itself, is not checked.
TEST_F(WinInetTest, OmittedCookiesUseTheProcessStoreAndGivenOnesNeverTouchIt) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest& request) {
    ScriptedReply reply;
    if (request.target == "/set") reply.headers = {{"Set-Cookie", "s=1; Path=/"}};
    if (request.target == "/other") reply.headers = {{"Set-Cookie", "t=2; Path=/"}};
    if (request.target == "/drop") reply.headers = {{"Set-Cookie", "s=; Expires=Thu, 01 Jan 1970 00:00:00 GMT; Path=/"}};
    return reply;
  });
  // The lambda reads the recorded list at check time, after all six requests have been waited for.
  auto cookieSent = [&](std::size_t index) { return server.Requests().at(index).Header("Cookie"); };

  HttpRequestWinInet(Text(server.Url("/set")));  // stored
  HttpRequestWinInet(Text(server.Url("/")));     // sent from the store
  WinInetCall empty;
  // An engaged but empty Text differs from leaving cookies unset. It counts as cookies given, so
  // the store is bypassed.
  empty.cookies = Text();  // given empty: the store is neither read
  HttpRequestWinInet(Text(server.Url("/other")), empty);
  HttpRequestWinInet(Text(server.Url("/")));  // ... nor written
  HttpRequestWinInet(Text(server.Url("/drop")));
  HttpRequestWinInet(Text(server.Url("/")));  // an expired cookie leaves the store

  ASSERT_TRUE(server.WaitForRequests(6, 5s));
  EXPECT_EQ(cookieSent(0), std::nullopt);
  EXPECT_EQ(cookieSent(1), "s=1");
  EXPECT_EQ(cookieSent(2), std::nullopt);
  EXPECT_EQ(cookieSent(3), "s=1");
  EXPECT_EQ(cookieSent(5), std::nullopt);
  // Cookies from the reply are still collected for the caller even though the store was not
  // written.
  EXPECT_EQ(empty.returnedCookies, Text("t=2"));
}

// Rows with cookies unset only collect the reply's Set-Cookie pairs, and call.cookies stays unset.
// With cookies given and merging on, a reply's "a=2" replaces "a=1" in place: "a=1; b=1" becomes
// "a=2; b=1", and both fields hold the result. With merging off, the reply's cookies are returned
// but the caller's text is left as it was.
TEST_F(WinInetTest, SetCookieCollectionAndMerge) {
  struct Row {
    std::vector<std::pair<std::string, std::string>> replyHeaders;
    std::optional<const char*> cookies;
    bool merge;
    const char* returnedCookies;
    std::optional<const char*> cookiesAfter;
  };
  const Row rows[] = {
      {{{"Set-Cookie", "a=1; Path=/"}, {"Set-Cookie", "b=2"}}, std::nullopt, true, "a=1; b=2", std::nullopt},
      {{{"X-Other", "1"}}, std::nullopt, true, "", std::nullopt},
      {{{"set-cookie", "c=3"}}, std::nullopt, true, "", std::nullopt},
      {{{"Set-Cookie", "a=2"}}, "a=1", true, "a=2", "a=2"},
      {{{"Set-Cookie", "a=2"}}, "a=1; b=1", true, "a=2; b=1", "a=2; b=1"},
      {{{"Set-Cookie", "a=2"}}, "a=1", false, "a=2", "a=1"},
      {{{"X-Other", "1"}}, "a=1", true, "a=1", "a=1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.returnedCookies);
    RecordingServer server;
    // The responder captures row by reference. That is fine because it only runs during this
    // iteration's call.
    server.SetResponder([&](const RecordedRequest&) { return ScriptedReply{.headers = row.replyHeaders}; });
    WinInetCall call;
    if (row.cookies) call.cookies = Text(*row.cookies);
    call.mergeCookies = row.merge;
    HttpRequestWinInet(Text(server.Url("/")), call);
    EXPECT_EQ(call.returnedCookies, Text(row.returnedCookies));
    EXPECT_EQ(call.cookies.has_value(), row.cookiesAfter.has_value());
    if (row.cookiesAfter) {
      EXPECT_EQ(call.cookies, Text(*row.cookiesAfter));
    }
  }
}

TEST_F(WinInetTest, ReturnedHeadersHoldTheRawBlock) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.status = "404 Not Found", .headers = {{"X-A", "1"}}, .body = "missing"};
  });
  WinInetCall call;
  EXPECT_EQ(HttpRequestWinInet(Text(server.Url("/")), call).str(), "missing");
  // The block is the status line and header lines as received, including the server's
  // Content-Length and the blank line that ends it.
  EXPECT_EQ(call.returnedHeaders, Text("HTTP/1.1 404 Not Found\r\nX-A: 1\r\nContent-Length: 7\r\n\r\n"));
}

TEST_F(WinInetTest, OversizedHeaderBlockKeepsOnlyWholeLines) {
  RecordingServer server;
  server.SetResponder([](const RecordedRequest&) {
    ScriptedReply reply;
    // Each filler line is 96 bytes: 14 of name and ": ", 80 of value and a CR LF. Sixty of them
    // run far past the block's room.
    for (int i = 0; i < 60; ++i) reply.headers.emplace_back("X-Filler-" + std::to_string(100 + i), std::string(80, 'f'));
    reply.headers.emplace_back("Set-Cookie", "late=1");
    return reply;
  });
  WinInetCall call;
  HttpRequestWinInet(Text(server.Url("/")), call);
  const std::string block = call.returnedHeaders.str();
  // Only whole lines are kept. With the 17-byte status line, 51 lines give 17 + 51×96 = 4913,
  // which sits inside these bounds.
  EXPECT_LE(block.size(), 4999u);
  EXPECT_GT(block.size(), 4800u);
  EXPECT_EQ(block.substr(0, 17), "HTTP/1.1 200 OK\r\n");
  EXPECT_EQ(block.substr(block.size() - 2), "\r\n");
  EXPECT_EQ(block.substr(block.size() - 82), std::string(80, 'f') + "\r\n");
  EXPECT_EQ(call.returnedCookies, Text());  // its line did not fit
}

TEST_F(WinInetTest, LargeBodyComesBackWholeAndInOrder) {
  std::string body;
  // The body grows to at least 3<<19 = 1,572,864 bytes. Its comma-separated counter makes any
  // lost, repeated or swapped piece change the text.
  for (int i = 0; body.size() < (3u << 19); ++i) body += std::to_string(i) + ",";
  for (const bool chunked : {false, true}) {
    SCOPED_TRACE(chunked);
    RecordingServer server;
    server.SetResponder([&](const RecordedRequest&) { return ScriptedReply{.body = body, .chunked = chunked}; });
    // The comparison sits inside EXPECT_TRUE so that a failure does not print two megabyte-sized
    // strings.
    EXPECT_TRUE(HttpRequestWinInet(Text(server.Url("/big"))).str() == body);
  }
}

TEST_F(WinInetTest, RedirectsFollowedOrNot) {
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "over tls"}; });
  RecordingServer plain;
  plain.SetResponder([&](const RecordedRequest& request) {
    // This responder captures tls by reference, so the plain server can point its Location at the
    // TLS server's URL.
    if (request.target == "/to-tls") return ScriptedReply{.status = "302 Found", .headers = {{"Location", tls.Url("/t")}}};
    if (request.target == "/moved") return ScriptedReply{.status = "302 Found", .headers = {{"Location", "/final"}}, .body = "moved"};
    return ScriptedReply{.body = "final"};
  });

  // The relative Location "/final" is resolved against the plain server, and only the last reply's
  // body is returned.
  EXPECT_EQ(HttpRequestWinInet(Text(plain.Url("/moved"))).str(), "final");
  WinInetCall stay;
  stay.noRedirect = true;
  // With noRedirect set, the 302's own body and headers come back as they are.
  EXPECT_EQ(HttpRequestWinInet(Text(plain.Url("/moved")), stay).str(), "moved");
  EXPECT_THAT(stay.returnedHeaders.str(), HasSubstr("HTTP/1.1 302 Found\r\nLocation: /final\r\n"));
  // http may go on to https.
  EXPECT_EQ(HttpRequestWinInet(Text(plain.Url("/to-tls"))).str(), "over tls");
}

TEST_F(WinInetTest, SecureRequestNeverFollowsARedirectToPlainHttp) {
  RecordingServer plain;
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([&](const RecordedRequest&) {
    return ScriptedReply{.status = "302 Found", .headers = {{"Location", plain.Url("/p")}}, .body = "redirect"};
  });
  WinInetCall call;
  // The secure request returns an empty body, not the 302's body "redirect", and the plain server
  // is never contacted.
  EXPECT_TRUE(HttpRequestWinInet(Text(tls.Url("/s")), call).empty());
  EXPECT_TRUE(plain.Requests().empty());
  // The 302's headers are still handed back even though the body is empty.
  EXPECT_THAT(call.returnedHeaders.str(), HasSubstr("302 Found"));
}

// Plain http goes to the proxy as an absolute-URL GET. https opens a CONNECT tunnel, so the proxy
// sees only the CONNECT line and never the request inside it.
TEST_F(WinInetTest, ProxyForHttpAndTunnelForHttps) {
  ForwardProxy proxy;
  RecordingServer plain;
  plain.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "via proxy"}; });
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "via tunnel"}; });

  WinInetCall http;
  http.proxy = Text(proxy.HostPort());
  EXPECT_EQ(HttpRequestWinInet(Text(plain.Url("/x")), http).str(), "via proxy");
  WinInetCall https;
  https.proxy = Text(proxy.HostPort());
  EXPECT_EQ(HttpRequestWinInet(Text(tls.Url("/y")), https).str(), "via tunnel");

  const auto received = proxy.Received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].first, "GET " + plain.Url("/x") + " HTTP/1.1");
  EXPECT_EQ(received[1].first, "CONNECT " + tls.HostPort() + " HTTP/1.1");
}

TEST_F(WinInetTest, HandleFailuresLeaveTheCallersVariablesAlone) {
  // Three URLs that fail before anything is sent: an empty one, one with no host, and one whose
  // port 70000 is above 65535.
  for (const char* url : {"", "http://:80/x", "http://host.example:70000/"}) {
    SCOPED_TRACE(url);
    WinInetCall call;
    call.method = 1;
    call.postText = "p";
    call.headers = "h: 1";
    call.returnedHeaders = "untouched";
    call.returnedCookies = "untouched";
    EXPECT_TRUE(HttpRequestWinInet(Text(url), call).empty());
    // The block is not rebuilt, the posted bytes are not filled in, and the returned fields keep
    // their prior text.
    EXPECT_EQ(call.headers, Text("h: 1"));
    EXPECT_TRUE(call.postBytes.empty());
    EXPECT_EQ(call.returnedHeaders, Text("untouched"));
    EXPECT_EQ(call.returnedCookies, Text("untouched"));
  }
}

TEST_F(WinInetTest, FailuresAfterTheRequestOpenedGiveAnEmptyBody) {
  struct Row {
    const char* what;
    ScriptedReply reply;
    bool headersArrive;
  };
  // The first row breaks the body after 100 of 5000 bytes, once the headers have arrived. The
  // others never deliver a usable header block: a stall, no reply at all, or text that is not
  // HTTP.
  const Row rows[] = {
      {"closed in the body", ScriptedReply{.body = std::string(5000, 'x'), .closeAfterBodyBytes = 100}, true},
      {"stalls mid-reply", ScriptedReply{.body = "abcdef", .drip = 3000ms}, false},
      {"never answers", ScriptedReply{.neverReply = true}, false},
      {"garbage", ScriptedReply{.raw = std::string("not http at all\r\n\r\n")}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RecordingServer server;
    server.QueueReply(row.reply);
    WinInetCall call;
    call.cookies = Text("a=1");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(HttpRequestWinInet(Text(server.Url("/")), call).empty());
    // Each failure must end within the stall limit of the test transport, well under 10 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    if (!row.headersArrive) {
      // With no header block read, returnedHeaders holds BlankText(5000), as it does for an
      // unreachable server.
      EXPECT_EQ(call.returnedHeaders, BlankText(5000));
    } else {
      EXPECT_EQ(call.returnedHeaders.str().substr(0, 17), "HTTP/1.1 200 OK\r\n");
    }
    EXPECT_EQ(call.returnedCookies, Text("a=1"));  // only the caller's own after the merge
  }
}

TEST_F(WinInetTest, UnreachableServerAndRefusedBlock) {
  uint16_t closedPort;
  {
    RecordingServer gone;
    // The server goes out of scope here, so its port is closed by the time the request is made.
    closedPort = gone.Port();
  }
  WinInetCall call;
  EXPECT_TRUE(HttpRequestWinInet(Text("http://127.0.0.1:" + std::to_string(closedPort) + "/"), call).empty());
  EXPECT_EQ(call.returnedHeaders, BlankText(5000));
  // Even though nothing was received, the completed block was built and handed back.
  EXPECT_THAT(call.headers.str(), HasSubstr("Accept: */*"));  // the block was built before the send

  // A line that is no header line is never put on the wire.
  RecordingServer server;
  WinInetCall bad;
  bad.headers = "not a header line";
  // With normalising off, the line without a colon stays in the block and the request is refused
  // before connecting.
  bad.normalizeHeaders = false;
  EXPECT_TRUE(HttpRequestWinInet(Text(server.Url("/")), bad).empty());
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WinInetTest, CertificateThatDoesNotVerifyIsRefused) {
  RecordingServer tls(RecordingServer::Options{.tls = true});
  tls.SetResponder([](const RecordedRequest&) { return ScriptedReply{.body = "ok"}; });
  TransportSettings other = testing::TestTransportSettings();
  // A different CA file means the server's certificate does not verify. The handshake then fails
  // before any request is recorded.
  other.caFile = testing::GetTestCertificates().otherCaFile;
  InitTransport(other);
  WinInetCall call;
  EXPECT_TRUE(HttpRequestWinInet(Text(tls.Url("/")), call).empty());
  EXPECT_TRUE(tls.Requests().empty());
  // With the test CA restored, the same server answers, so the earlier failure came only from the
  // trust setting.
  testing::UseTestTransport();
  EXPECT_EQ(HttpRequestWinInet(Text(tls.Url("/"))).str(), "ok");  // the same server, trusted
}

TEST_F(WinInetTest, AbandonEndsTheRequestPromptly) {
  RecordingServer server;
  server.QueueReply(ScriptedReply{.neverReply = true});
  TransportSettings patient = testing::TestTransportSettings();
  // A 30-second stall limit means only the abandon callback can end this request within the
  // 5-second bound.
  patient.wininetStallSeconds = 30;
  InitTransport(patient);
  WinInetCall call;
  const auto start = std::chrono::steady_clock::now();
  // The callback starts returning true once 300 ms have passed, and the routine must notice and
  // give up.
  call.abandon = [&] { return std::chrono::steady_clock::now() - start > 300ms; };
  EXPECT_TRUE(HttpRequestWinInet(Text(server.Url("/")), call).empty());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace lirato
