// The built service program over its real ports: the token grant, the speech endpoint's
// checks and audio, and what bad or slow clients get.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <future>
#include <regex>

#include "tests/service/audio_check.h"
#include "tests/service/service_load.h"
#include "tests/service/service_process.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_directory.h"

namespace lirato::testing {
namespace {

using namespace std::chrono_literals;

// Seventeen characters of UTF-8, three bytes each; the format tests speak it once and twice, and
// HoldAWorker repeats it 400 times to make a job that runs long.
const std::string kSentence = "今天天气很好，我们一起去公园散步。";
// Starts with "&" so that it can follow a grant_type parameter in a query; these are the
// credentials that TokenGrantOverVerifiedTls expects the service to accept.
const std::string kCredentials =
    "&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

// Yields err_no only when the whole body is exactly one object holding err_no and then a non-empty
// err_msg with no quote inside. Any other body, such as one with an extra field or a trailing
// newline, gives -1, so it cannot match an expected code. Example: {"err_no":502,"err_msg":"x"}
// gives 502.
int ErrNo(const HttpReply& reply) {
  std::smatch match;
  return std::regex_search(reply.body, match, std::regex("^\\{\"err_no\":(\\d+),\"err_msg\":\"[^\"]+\"\\}$"))
             ? std::stoi(match[1])
             : -1;
}

// A raw TCP connection, for what libcurl will not send.
class RawConnection {
 public:
  // A failed socket or connect leaves fd_ at -1, which Connected reports; Send on such a
  // connection then returns false.
  explicit RawConnection(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Both the port and the loopback address go in network byte order; the port must fit in 16
    // bits.
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
  }
  // MSG_NOSIGNAL keeps a send to a peer that has already closed from raising SIGPIPE and ending
  // the test process. The call counts as a success only when every byte went out in this one call,
  // so a partial write reads as failure.
  bool Send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // Everything until the peer closes or `within` passes; closed tells which.
  std::string ReadAll(std::chrono::milliseconds within, bool* closed) {
    std::string out;
    *closed = false;
    const auto deadline = std::chrono::steady_clock::now() + within;
    // The 50 ms poll bounds how late the deadline is noticed. A poll timeout or error just loops,
    // so a silent peer costs the full `within`.
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
      // Zero is an orderly close, and -1 (for example a reset from a peer that closed with unread
      // data) is treated as closed too.
      if (got <= 0) {
        *closed = true;
        break;
      }
      // Bytes that arrive before the close are kept, so a caller gets the whole reply even when
      // closed is set.
      out.append(buffer, static_cast<size_t>(got));
    }
    return out;
  }
  [[nodiscard]] bool Connected() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// One service serves the whole suite: it is started once before the first test and stopped after
// the last, while each test fetches a fresh token in SetUp.
class ServiceEndpoints : public ::testing::Test {
 protected:
  // The oversize test picks its sizes against these limits. 300 × 1024 bytes of 'a' exceed the
  // 262144-byte body limit, while 5500 three-byte characters make 16500 bytes, over the 16384-byte
  // text limit.
  static void SetUpTestSuite() { service_ = new ServiceProcess({"--workers=2", "--max-text-bytes=16384", "--max-body-bytes=262144"}); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  // The ASSERT stops each test at once if the shared service never came up; 64 is the length of
  // the hex token that the grant test requires.
  void SetUp() override {
    ASSERT_TRUE(service_->Started());
    token_ = FetchToken(*service_);
    ASSERT_EQ(token_.size(), 64u);
  }
  // aue "3" is the default, the format answered as audio/mpeg in the format test.
  HttpReply Speak(const std::string& text, const std::string& aue = "3") {
    return Post(service_->SpeechUrl(), ClientForm({.tex = PercentEncodeAll(text), .aue = aue, .tok = token_}));
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite, and reset to null so that a later
  // suite run never sees a freed pointer.
  static ServiceProcess* service_;
  std::string token_;
};
ServiceProcess* ServiceEndpoints::service_ = nullptr;

TEST_F(ServiceEndpoints, TokenGrantOverVerifiedTls) {
  // regex_match must cover the whole body: 64 lower-case hex digits, a bearer type and an integer
  // expires_in, in that field order.
  const HttpReply reply = Get(service_->TokenUrl("grant_type=client_credentials" + kCredentials));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
  EXPECT_TRUE(std::regex_match(reply.body, std::regex(R"(\{"access_token":"[0-9a-f]{64}","token_type":"bearer","expires_in":\d+\})")))
      << reply.body;
}

TEST_F(ServiceEndpoints, TokenErrorsAreOAuthErrorObjects) {
  struct Case {
    std::string query;
    long status;
    std::string error;
  };
  // Only the start of each body is checked, so later fields may vary. A wrong secret gives 401; a
  // missing grant_type or a bad escape such as %zz gives invalid_request; another grant type gives
  // unsupported_grant_type.
  for (const Case& c : {Case{"grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=x", 401,
                             "invalid_client"},
                        Case{"client_id=a&client_secret=b", 400, "invalid_request"},
                        Case{"grant_type=authorization_code" + kCredentials, 400, "unsupported_grant_type"},
                        Case{"grant_type=%zz" + kCredentials, 400, "invalid_request"}}) {
    SCOPED_TRACE(c.query);
    const HttpReply reply = Get(service_->TokenUrl(c.query));
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body.rfind("{\"error\":\"" + c.error + "\"", 0), 0u) << reply.body;
  }
}

TEST_F(ServiceEndpoints, EachAudioFormatDecodesAtItsRateAndGrowsWithTheText) {
  struct Case {
    std::string aue;
    std::string contentType;
    int rate;
  };
  for (const Case& c : {Case{"3", "audio/mpeg", 16000}, Case{"4", "audio/L16;rate=16000", 16000},
                        Case{"5", "audio/L16;rate=8000", 8000}, Case{"6", "audio/wav", 16000}}) {
    SCOPED_TRACE(c.aue);
    const HttpReply once = Speak(kSentence, c.aue);
    const HttpReply twice = Speak(kSentence + kSentence, c.aue);
    ASSERT_EQ(once.status, 200) << once.body;
    EXPECT_EQ(once.contentType, c.contentType);
    const DecodedAudio a = DecodeAudio(once.body, c.aue);
    const DecodedAudio b = DecodeAudio(twice.body, c.aue);
    EXPECT_TRUE(a.decoded) << a.diagnostics;
    EXPECT_TRUE(b.decoded) << b.diagnostics;
    EXPECT_EQ(a.sampleRate, c.rate);
    EXPECT_GT(a.seconds, 1.5);
    // Twice the text should take about twice as long: a 3.0 s reply once allows between 5.25 s and
    // 6.75 s for the doubled text.
    EXPECT_NEAR(b.seconds, 2 * a.seconds, 0.25 * a.seconds);
  }
}

TEST_F(ServiceEndpoints, BadFieldsGetJsonErrorsWithTheirCodes) {
  struct Case {
    FormFieldsForTest form;
    long status;
    int errNo;
  };
  // Encoded once, so each case below differs from a good request in the one field it names.
  const std::string tex = PercentEncodeAll("你好");
  // Token failures answer 401 with err_no 502, and every bad field answers 400 with err_no 501;
  // the fields a case leaves out keep FormFieldsForTest's defaults.
  const std::vector<Case> cases{
      {{.tex = tex, .tok = "0123"}, 401, 502},
      {{.tex = tex, .tok = ""}, 401, 502},
      {{.tex = "", .tok = token_}, 400, 501},
      {{.tex = "%C4%E3%BA%C3", .tok = token_}, 400, 501},  // GBK, not UTF-8
      {{.tex = "%E4%BD%A", .tok = token_}, 400, 501},      // bad escape
      {{.tex = "%C0%80", .tok = token_}, 400, 501},        // overlong
      {{.tex = tex, .lan = "en", .tok = token_}, 400, 501},
      {{.tex = tex, .cuid = "", .tok = token_}, 400, 501},
      {{.tex = tex, .ctp = "0", .tok = token_}, 400, 501},
      {{.tex = tex, .spd = "10", .tok = token_}, 400, 501},
      {{.tex = tex, .pit = "x", .tok = token_}, 400, 501},
      {{.tex = tex, .vol = "", .tok = token_}, 400, 501},
      {{.tex = tex, .per = "5", .tok = token_}, 400, 501},
      {{.tex = tex, .aue = "8", .tok = token_}, 400, 501},
  };
  for (const Case& c : cases) {
    const std::string body = ClientForm(c.form);
    // The full form body goes into the trace, so a failure shows which case it came from.
    SCOPED_TRACE(body);
    const HttpReply reply = Post(service_->SpeechUrl(), body);
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(ErrNo(reply), c.errNo) << reply.body;
  }
}

TEST_F(ServiceEndpoints, TextWithNothingToReadIsRefusedLikeAnEmptyText) {
  // The empty text sets the reference status, content type and err_no that every text below, with
  // nothing to read in it, must reproduce.
  const HttpReply empty = Post(service_->SpeechUrl(), ClientForm({.tex = "", .tok = token_}));
  ASSERT_EQ(empty.status, 400);
  for (const std::string text : {"   ", "😀🎉", " \u3000\t\n😀 ", "\u200B\uFEFF"}) {
    SCOPED_TRACE(text);
    const HttpReply reply = Speak(text);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.contentType, empty.contentType);
    EXPECT_EQ(ErrNo(reply), ErrNo(empty));
    EXPECT_NE(reply.body.find("没有可朗读的文字"), std::string::npos) << reply.body;
  }
  // Punctuation alone is still a pause: the client sends "。" as its last chunk at times.
  for (const std::string text : {"。", "😀，"}) {
    SCOPED_TRACE(text);
    const HttpReply reply = Speak(text);
    EXPECT_EQ(reply.status, 200);
    // Punctuation alone must give a reply that decodes as MP3.
    EXPECT_TRUE(DecodeAudio(reply.body, "3").decoded);
  }
}

TEST_F(ServiceEndpoints, PlainEnglishComesBackAsEnglishSpeech) {
  // The same paragraph from espeak-ng's English voice, with the default voice's variant and
  // rate: read as English, the reply lasts about as long; read letter by letter or as
  // pinyin, it would last far longer or far shorter.
  const std::string paragraph =
      "The weather was fine this morning, so we walked to the park by the river. I don't think anyone "
      "expected the rain.";
  // Format 6 is WAV, so the reply and the reference file below decode the same way.
  const HttpReply reply = Speak(paragraph, "6");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const DecodedAudio spoken = DecodeAudio(reply.body, "6");
  const TempDirectory dir;
  const std::string wav = (dir.path() / "english.wav").string();
  // The voice variant and rate are the ones the comment above names; the command must exit with 0
  // before its file is read.
  ASSERT_EQ(RunCommand("espeak-ng -v en+f5 -s 190 -w '" + wav + "'", paragraph).exitStatus, 0);
  std::ifstream file(wav, std::ios::binary);
  const DecodedAudio expected = DecodeAudio(std::string(std::istreambuf_iterator<char>(file), {}), "6");
  ASSERT_TRUE(spoken.decoded && expected.decoded) << spoken.diagnostics << expected.diagnostics;
  // A reference of over 3 s keeps the 10% margin at 0.3 s or more; a 6 s reference allows 5.4 s to
  // 6.6 s.
  EXPECT_GT(expected.seconds, 3.0);
  EXPECT_NEAR(spoken.seconds, expected.seconds, 0.1 * expected.seconds);
}

TEST_F(ServiceEndpoints, EveryVoiceOfTheClientIsServed) {
  // Each voice number must be answered 200 with audio that decodes as MP3, the default format.
  for (const std::string per : {"111", "0", "1", "3", "4"}) {
    SCOPED_TRACE(per);
    const HttpReply reply =
        Post(service_->SpeechUrl(), ClientForm({.tex = PercentEncodeAll("你好"), .per = per, .tok = token_}));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(DecodeAudio(reply.body, "3").decoded);
  }
}

TEST_F(ServiceEndpoints, WrongPathMethodOrContentTypeGetJsonErrors) {
  const std::string body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token_});
  // Errors of the request itself all carry err_no 505, unlike the 501 of bad fields, and differ
  // only in status: 404 for the path, 405 for the method, 415 for the content type.
  const HttpReply notFound = Post("http://" + service_->SpeechHost() + "/other", body);
  EXPECT_EQ(notFound.status, 404);
  EXPECT_EQ(ErrNo(notFound), 505);
  const HttpReply get = Get(service_->SpeechUrl());
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(ErrNo(get), 505);
  const HttpReply json = Post(service_->SpeechUrl(), body, "application/json");
  EXPECT_EQ(json.status, 415);
  EXPECT_EQ(ErrNo(json), 505);
  // No Content-Type at all is read as a form.
  EXPECT_EQ(Post(service_->SpeechUrl(), body, "").status, 200);
}

TEST_F(ServiceEndpoints, OversizeBodiesAndTextsAreRefusedWithJson) {
  const HttpReply huge = Post(service_->SpeechUrl(), ClientForm({.tex = std::string(300 * 1024, 'a'), .tok = token_}));
  EXPECT_EQ(huge.status, 413);
  EXPECT_EQ(ErrNo(huge), 505);
  // 5500 characters: 16500 bytes of UTF-8, under the body limit once encoded but over the text limit.
  std::string longText;
  // Each "好" is three bytes of UTF-8: 5500 × 3 = 16500 bytes, just over the fixture's 16384.
  for (int i = 0; i < 5500; ++i) longText += "好";
  const HttpReply tooLong = Speak(longText);
  EXPECT_EQ(tooLong.status, 413);
  EXPECT_EQ(ErrNo(tooLong), 503);
}

TEST_F(ServiceEndpoints, MalformedHttpGetsAJsonErrorAndTheConnectionCloses) {
  struct Case {
    std::string name;
    std::string request;
    std::string status;
  };
  // Each case ends in a status line, a JSON body with err_no 505 and a close. Order matters: gzip
  // before chunked gives 501, while chunked before gzip gives 400. The chunk size 100000 is
  // hexadecimal, 1048576 bytes, and the 300000 bytes sent already pass the body limit.
  const std::vector<Case> cases{
      {"garbage", "HELLO\x01 there\r\n\r\n", "400"},
      {"bad version", "POST /text2audio HTTP/9.x\r\n\r\n", "400"},
      {"bad content length", "POST /text2audio HTTP/1.1\r\nContent-Length: -5\r\n\r\n", "400"},
      {"two content lengths", "POST /text2audio HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", "400"},
      {"gzip transfer coding", "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\ntex=x", "501"},
      {"gzip then chunked", "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", "501"},
      {"chunked then gzip", "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", "400"},
      {"header too large", "POST /text2audio HTTP/1.1\r\nX-Big: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
      {"declared body too large", "POST /text2audio HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", "413"},
      {"chunked body too large",
       "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + std::string(300000, 'a'), "413"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case expects its connection to close, so every one gets a fresh connection.
    RawConnection connection(service_->SpeechPort());
    ASSERT_TRUE(connection.Connected());
    connection.Send(c.request);
    bool closed = false;
    // Ten seconds is only a ceiling; ReadAll returns as soon as the service closes.
    const std::string reply = connection.ReadAll(10s, &closed);
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + c.status, 0), 0u) << reply.substr(0, 200);
    EXPECT_NE(reply.find("application/json"), std::string::npos);
    EXPECT_NE(reply.find("{\"err_no\":505,"), std::string::npos);
    EXPECT_TRUE(closed);
  }
}

TEST_F(ServiceEndpoints, KeepAliveServesSeveralRequestsOnOneConnection) {
  const std::string body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token_});
  // Content-Length is computed from the body, so each pipelined request ends exactly where the
  // next begins.
  const std::string request = "POST /text2audio HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  RawConnection connection(service_->SpeechPort());
  // Two speech requests and a GET with Connection: close go in one send; their replies must come
  // back in order as 200, 200, 405, and then the connection must close.
  ASSERT_TRUE(connection.Send(request + request + "GET /text2audio HTTP/1.1\r\nConnection: close\r\n\r\n"));
  bool closed = false;
  const std::string replies = connection.ReadAll(30s, &closed);
  EXPECT_TRUE(closed);
  const std::regex status("HTTP/1\\.1 (\\d+)");
  std::vector<std::string> statuses;
  for (auto it = std::sregex_iterator(replies.begin(), replies.end(), status); it != std::sregex_iterator(); ++it) {
    statuses.push_back((*it)[1]);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"200", "200", "405"}));
}

TEST(ServiceLimits, SlowSendersAreCutOffAtTheReadTimeout) {
  // Thirty rounds of 100 ms give about three seconds of trying. On the speech port a byte goes out
  // every round, so the close can only come from a limit on the whole request, not on silence
  // between bytes.
  ServiceProcess service({"--read-timeout=1", "--workers=1"});
  ASSERT_TRUE(service.Started());
  for (const int port : {service.SpeechPort(), service.TokenPort()}) {
    SCOPED_TRACE(port);
    RawConnection connection(port);
    const auto start = std::chrono::steady_clock::now();
    // Speech port: half a header, then one byte now and then; the whole request has one
    // second. Token port: a TLS handshake that never starts.
    const bool drip = port == service.SpeechPort();
    if (drip) connection.Send("POST /text2audio HTTP/1.1\r\nHost: x\r\n");
    bool closed = false;
    for (int i = 0; i < 30 && !closed; ++i) {
      if (drip) connection.Send("X");
      // Only whether the service closed matters here; the bytes read are dropped.
      connection.ReadAll(100ms, &closed);
    }
    EXPECT_TRUE(closed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  }
  // The service itself is unharmed.
  EXPECT_EQ(FetchToken(service).size(), 64u);
}

// A full port closes the connection that has waited longest, so the newcomer is served.
TEST(ServiceLimits, AFullPortClosesItsLongestIdleConnectionForANewOne) {
  ServiceProcess service({"--max-connections=2", "--workers=1"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  // The 100 ms pause makes this connection clearly the older one. The newer one then sends a byte,
  // and the 200 ms pause lets the service take note of both before the third connection pushes the
  // port past its limit of two.
  RawConnection oldest(service.SpeechPort());
  std::this_thread::sleep_for(100ms);
  RawConnection recent(service.SpeechPort());
  recent.Send("P");
  std::this_thread::sleep_for(200ms);
  const HttpReply reply =
      Send({.url = service.SpeechUrl(), .body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token}), .seconds = 5});
  EXPECT_EQ(reply.status, 200);
  bool closed = false;
  oldest.ReadAll(1s, &closed);
  EXPECT_TRUE(closed);
}

// Idle sockets on both ports, the number of each port's budget, once locked everybody out.
TEST(ServiceLimits, HeldIdleConnectionsDoNotLockOutTokenOrSpeechRequests) {
  ServiceProcess service({"--workers=1"});
  ASSERT_TRUE(service.Started());
  std::vector<std::unique_ptr<RawConnection>> idle;
  // 256 speech and 64 token connections, the port budgets the comment above refers to, are all
  // held open without sending anything.
  for (int i = 0; i < 256; ++i) idle.push_back(std::make_unique<RawConnection>(service.SpeechPort()));
  for (int i = 0; i < 64; ++i) idle.push_back(std::make_unique<RawConnection>(service.TokenPort()));
  for (const auto& connection : idle) ASSERT_TRUE(connection->Connected());
  std::this_thread::sleep_for(300ms);
  const HttpReply token = Send({.url = service.TokenUrl("grant_type=client_credentials" + kCredentials), .seconds = 3});
  ASSERT_EQ(token.status, 200) << token.body;
  // The token is the 64 characters after the first `:"` of the reply, which the grant test shows
  // is the access_token field.
  const std::string value = token.body.substr(token.body.find(":\"") + 2, 64);
  const HttpReply speech =
      Send({.url = service.SpeechUrl(), .body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = value}), .seconds = 3});
  EXPECT_EQ(speech.status, 200) << speech.body;
}

// Connections that never send a request line are closed after a few seconds, well
// before the read time-out, and those that do keep the read time-out for the rest.
TEST(ServiceLimits, IdleConnectionsAreClosedAtTheRequestLineTimeout) {
  // The silent connection should close about one second in, and must within 2.5 s. The one that
  // sent its request line must still be open a second after that, under the four-second read
  // time-out.
  ServiceProcess service({"--workers=1", "--request-line-timeout=1", "--read-timeout=4"});
  ASSERT_TRUE(service.Started());
  RawConnection silent(service.SpeechPort());
  RawConnection started(service.SpeechPort());
  started.Send("POST /text2audio HTTP/1.1\r\n");
  const auto begin = std::chrono::steady_clock::now();
  bool closed = false;
  silent.ReadAll(3s, &closed);
  EXPECT_TRUE(closed);
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);
  started.ReadAll(1s, &closed);
  EXPECT_FALSE(closed);
}

// A client that sends a long text for PCM and never reads: its job holds a worker and its
// connection stays busy until it leaves, however fast the machine synthesises.
std::unique_ptr<SentRequest> HoldAWorker(const ServiceProcess& service, const std::string& token) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += kSentence;  // some 50 MB of PCM
  auto held = std::make_unique<SentRequest>(
      service.SpeechPort(), SpeechPost(ClientForm({.tex = PercentEncodeAll(text), .aue = "4", .tok = token})));
  EXPECT_TRUE(held->Sent());
  // The first 12 bytes, the status line's start, must arrive within 10 s, so the job is running
  // before the caller goes on; the returned object keeps the connection, and the worker, taken
  // until it is destroyed.
  EXPECT_EQ(held->Read(10s, 12), "HTTP/1.1 200");  // its job runs
  return held;
}

// A short request, tried again while the service still answers 503: a place or a worker
// that a client has just given up is free again soon, not at once.
HttpReply SpeakOnceFree(const ServiceProcess& service, const std::string& token) {
  HttpReply reply;
  // Up to 50 tries, 100 ms apart. The last reply is returned whatever its status, so a 503 that
  // lasts shows up as a failure.
  for (int i = 0; i < 50; ++i) {
    reply = Send({.url = service.SpeechUrl(), .body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token}),
                  .seconds = 10});
    if (reply.status != 503) break;
    std::this_thread::sleep_for(100ms);
  }
  return reply;
}

// When every place holds a running job, a newcomer is told so in JSON, not dropped.
TEST(ServiceLimits, AFullPortOfBusyConnectionsAnswers503) {
  // With one place taken by a running job there is nothing idle to close, unlike
  // AFullPortClosesItsLongestIdleConnectionForANewOne, so the newcomer must get a 503 with err_no
  // 505 and a close.
  ServiceProcess service({"--max-connections=1", "--workers=1"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  auto busy = HoldAWorker(service, token);
  RawConnection refused(service.SpeechPort());
  bool closed = false;
  const std::string reply = refused.ReadAll(5s, &closed);
  EXPECT_EQ(reply.rfind("HTTP/1.1 503", 0), 0u) << reply.substr(0, 200);
  EXPECT_NE(reply.find("{\"err_no\":505,"), std::string::npos);
  EXPECT_TRUE(closed);
  // Dropping the held connection frees the place and the worker; SpeakOnceFree waits out the short
  // delay before they are free again.
  busy.reset();
  EXPECT_EQ(SpeakOnceFree(service, token).status, 200);
}

TEST(ServiceLimits, BusyServiceSaysSoInJson) {
  // With no room to queue, a second job while the only worker is busy is refused with 503 and
  // err_no 504, not the 505 of a full port.
  ServiceProcess service({"--workers=1", "--max-queued=0"});
  ASSERT_TRUE(service.Started());
  const std::string token = FetchToken(service);
  auto busy = HoldAWorker(service, token);
  const HttpReply refused =
      Send({.url = service.SpeechUrl(), .body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token}),
            .seconds = 10});
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(ErrNo(refused), 504) << refused.body;
  busy.reset();
  EXPECT_EQ(SpeakOnceFree(service, token).status, 200);
}

// Replicas behind a load balancer: a token from one instance is good at another that
// shares its key, and only there.
TEST(ServiceTokens, InstancesSharingAKeyAcceptEachOthersTokens) {
  TempDirectory directory;
  const auto key = directory.path() / "token.key";
  // Thirty-two bytes, the shortest key that AShortKeyFileStopsTheStart shows the service accepts.
  WritePrivateFile(key, "0123456789abcdef0123456789abcdef");
  ServiceProcess first({"--workers=1", "--token-key=" + key.string()});
  ServiceProcess second({"--workers=1", "--token-key=" + key.string()});
  // Started without --token-key, this instance must refuse the token that the other two accept,
  // with 401 and err_no 502.
  ServiceProcess stranger({"--workers=1"});
  ASSERT_TRUE(first.Started() && second.Started() && stranger.Started());
  const std::string token = FetchToken(first);
  ASSERT_EQ(token.size(), 64u);
  const std::string body = ClientForm({.tex = PercentEncodeAll("你好"), .tok = token});
  EXPECT_EQ(Post(second.SpeechUrl(), body).status, 200);
  const HttpReply refused = Post(stranger.SpeechUrl(), body);
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(ErrNo(refused), 502);
}

TEST(ServiceTokens, AShortKeyFileStopsTheStart) {
  TempDirectory directory;
  const auto key = directory.path() / "token.key";
  // "too short" is nine bytes, the count that the expected message quotes.
  WritePrivateFile(key, "too short");
  ServiceProcess service({"--workers=1", "--token-key=" + key.string()}, directory.path() / "stderr");
  EXPECT_FALSE(service.Started());
  EXPECT_NE(ReadFile(directory.path() / "stderr").value_or("").find("holds 9 bytes; it needs 32 or more"),
            std::string::npos);
}

TEST(ServiceLifecycle, SigtermStopsTheServiceCleanly) {
  ServiceProcess service({"--workers=1"});
  ASSERT_TRUE(service.Started());
  // An open idle connection must not keep the service from exiting with status 0 within ten
  // seconds.
  RawConnection idle(service.SpeechPort());
  EXPECT_EQ(service.Terminate(10s), 0);
}

TEST(ServiceLifecycle, TakenPortIsReportedAndTheServiceExits) {
  ServiceProcess first({"--workers=1"});
  ASSERT_TRUE(first.Started());
  // The second instance asks for the first one's speech port and must fail to start.
  ServiceProcess second({"--workers=1", "--speech-port=" + std::to_string(first.SpeechPort())});
  EXPECT_FALSE(second.Started());
}

}  // namespace
}  // namespace lirato::testing
