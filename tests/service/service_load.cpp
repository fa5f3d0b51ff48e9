/*
 * Drives a running service from tests. It builds tables of good and bad requests and sends each
 * one, either over a raw loopback socket or, for the token endpoint, over verified TLS through
 * Send. Each reply's status, Content-Type, framing and audio are then checked. RunLoadLevel
 * spreads a numbered run of requests over client threads, alternating good and bad cases and
 * recording each one's time and failure text, which LatencyPercentiles and Latencies summarise.
 * MemorySampler polls the resident memory of the service and its child processes on a thread,
 * while SlowSenders holds many connections open that trickle bytes and records which ones the
 * service cuts off, and when.
 */
#include "tests/service/service_load.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <utility>

namespace lirato::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using namespace std::string_literals;

// A socket fd that closes itself.
class Socket {
 public:
  // Owns at most one descriptor; -1 means none.
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  // Moving leaves the source at -1, so only one object ever closes a given descriptor.
  Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Socket& operator=(Socket&& other) noexcept {
    // The swap hands this object's old descriptor to the moved-from one, whose destructor then
    // closes it.
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int Fd() const { return fd_; }
  // Hands the descriptor over; the caller closes it.
  [[nodiscard]] int Release() { return std::exchange(fd_, -1); }
  // Close may be called more than once; after the first call it does nothing.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// A non-blocking connection to 127.0.0.1:port, or an invalid socket.
Socket Connect(int port) {
  // SOCK_CLOEXEC closes the descriptor in any program the test process executes.
  Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  // On failure a default Socket comes back, and callers test its Fd for -1.
  if (socket.Fd() < 0) return {};
  // Bounds a connect to a full backlog.
  const timeval limit{5, 0};
  ::setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The connect itself blocks, bounded by the send timeout, and the socket turns non-blocking only
  // once it is connected. A refused or timed-out connect returns an invalid socket.
  if (::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  ::fcntl(socket.Fd(), F_SETFL, ::fcntl(socket.Fd(), F_GETFL) | O_NONBLOCK);
  return socket;
}

// ASCII-only lowering, so header names and the chunked value match whatever their case.
std::string Lower(std::string text) {
  for (auto& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

// Parses whatever part of an HTTP reply has arrived. Until the blank line that ends the head is
// present, only closed is filled in. A plain body with no Content-Length never counts as complete.
RawReply ParseReply(const std::string& bytes, bool closed) {
  RawReply reply;
  reply.closed = closed;
  const auto end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  std::smatch match;
  // end + 2 keeps the CR LF of the last header line, so getline reads it as a whole line.
  const std::string head = bytes.substr(0, end + 2);
  // The status is read from the start of the head only when three digits follow HTTP/1.0 or
  // HTTP/1.1.
  if (std::regex_search(head, match, std::regex("^HTTP/1\\.[01] (\\d{3}) "))) reply.status = std::stol(match[1]);
  long length = -1;
  bool chunked = false;
  std::istringstream lines(head);
  // A header that repeats overwrites the value taken from its earlier line.
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = Lower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    if (name == "content-type") reply.contentType = value;
    if (name == "content-length") length = std::atol(value.c_str());
    // Only a value of exactly chunked, in any case, switches to chunked reading; anything else is
    // read as a plain body.
    if (name == "transfer-encoding") chunked = Lower(value) == "chunked";
  }
  if (!chunked) {
    reply.body = bytes.substr(end + 4);
    // Complete means the bytes after the head exactly match Content-Length; with a length of 10,
    // both 8 and 12 received bytes count as incomplete.
    reply.complete = length >= 0 && reply.body.size() == static_cast<std::size_t>(length);
    return reply;
  }
  // Chunk sizes in hex, each chunk followed by CR LF, a chunk of size 0 last.
  for (std::size_t at = end + 4;;) {
    const auto lineEnd = bytes.find("\r\n", at);
    if (lineEnd == std::string::npos) break;
    std::size_t size = 0;
    try {
      // A size line with no hex digits throws, and the parse stops with the reply incomplete.
      size = std::stoul(bytes.substr(at, lineEnd - at), nullptr, 16);
    } catch (const std::exception&) {
      break;
    }
    at = lineEnd + 2;
    if (size == 0) {
      // The zero-size chunk must be followed straight by an empty line; trailer fields are not
      // read, so a reply that carries them counts as incomplete.
      reply.complete = bytes.compare(at, 2, "\r\n") == 0;
      break;
    }
    // A chunk whose data and closing two bytes have not all arrived stops the parse. For example,
    // size 0x10 starting at offset 100 needs at least 118 bytes.
    if (at + size + 2 > bytes.size()) break;
    reply.body.append(bytes, at, size);
    // Steps over the chunk data and the two bytes that end it.
    at += size + 2;
  }
  return reply;
}

// A request to the token endpoint over verified TLS, with an optional extra header and method.
HttpReply TokenExchange(const ServiceProcess& service, const LoadCase& loadCase) {
  // The case's request field holds the path and query, appended to the TLS host; fifteen seconds
  // bounds the exchange.
  HttpRequestForTest request{
      .url = "https://" + service.TokenHost() + loadCase.request, .method = loadCase.tokenMethod, .seconds = 15};
  if (!loadCase.tokenHeader.empty()) request.headers.push_back(loadCase.tokenHeader);
  return Send(request);
}

// Checks that the body is a whole WAV file. The RIFF size must match the body, and the chunks are
// walked until a data chunk that is non-empty and ends exactly at the end of the body.
std::string CheckWav(const std::string& bytes) {
  // Reads a little-endian 32-bit value at a byte offset. The 44-byte minimum and the loop bound
  // keep every read inside the body.
  const auto le32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
    return "no RIFF/WAVE header";
  }
  // The RIFF size counts everything after its own 8 bytes, so a 1000-byte file must declare 992.
  if (le32(4) + 8 != bytes.size()) return "RIFF size does not match the body";
  // Walk the chunks to "data", which must hold the rest.
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::uint32_t size = le32(at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      if (at + 8 + size != bytes.size()) return "data chunk does not end the file";
      return size > 0 ? "" : "empty data chunk";
    }
    // Chunks are padded to an even length, so a chunk of size 5 takes 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return "no data chunk";
}

std::string CheckPcm(const std::string& bytes) {
  // Samples are 16-bit, so an empty body or one of odd length cannot hold whole samples.
  if (bytes.empty() || bytes.size() % 2 != 0) return "PCM of " + std::to_string(bytes.size()) + " bytes";
  // A body of zero bytes only counts as a failure, so every PCM reply must carry some sound.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; })) return "PCM of silence only";
  return {};
}

// Stops at the first mismatch. The audio check follows the case's aue: 3 means MP3 frames, 6 means
// WAV, and any other value means raw PCM.
std::string CheckAudio(const LoadCase& loadCase, const RawReply& reply) {
  if (reply.status != 200) return "status " + std::to_string(reply.status) + ": " + reply.body.substr(0, 200);
  if (reply.contentType != loadCase.contentType) return "Content-Type " + reply.contentType;
  if (!reply.complete) return "body cut short";
  if (loadCase.aue == "3") return CheckMp3Frames(reply.body);
  if (loadCase.aue == "6") return CheckWav(reply.body);
  return CheckPcm(reply.body);
}

// Collects every mismatch into one string, each part ending in a semicolon, so a reply that is
// wrong in several ways reports all of them; an empty string means it passed.
std::string CheckSpeechError(const LoadCase& loadCase, const RawReply& reply) {
  std::string failure;
  if (reply.status != loadCase.status) failure += "status " + std::to_string(reply.status) + "; ";
  if (reply.contentType != "application/json; charset=utf-8") failure += "Content-Type '" + reply.contentType + "'; ";
  std::smatch match;
  // The body must be exactly the JSON object with err_no, then a non-empty err_msg without quotes.
  // err_no is only compared once that shape matches, so stoi never sees other text.
  if (!std::regex_match(reply.body, match, std::regex("\\{\"err_no\":(\\d+),\"err_msg\":\"[^\"]+\"\\}")) ||
      std::stoi(match[1]) != loadCase.errNo) {
    failure += "body " + reply.body.substr(0, 200) + "; ";
  }
  if (!reply.complete) failure += "incomplete reply; ";
  return failure;
}

std::string CheckTokenError(const LoadCase& loadCase, const HttpReply& reply) {
  std::string failure;
  if (reply.status != loadCase.status) failure += "status " + std::to_string(reply.status) + "; ";
  if (reply.contentType != "application/json; charset=utf-8") failure += "Content-Type '" + reply.contentType + "'; ";
  // The OAuth body must be exactly the expected error followed by an error_description, whose text
  // may hold backslash escapes but no bare quotes.
  if (!std::regex_match(reply.body, std::regex("\\{\"error\":\"" + loadCase.oauthError +
                                               "\",\"error_description\":\"([^\"\\\\]|\\\\.)*\"\\}"))) {
    failure += "body " + reply.body.substr(0, 200) + "; ";
  }
  return failure;
}

// A good speech case. Its non-empty contentType is what RunLoadCase uses to expect audio rather
// than an error.
LoadCase Good(std::string name, const std::string& token, const std::string& text, std::string aue,
              std::string contentType, std::string per, std::string spd = "5", std::string vol = "5") {
  const std::string body =
      ClientForm({.tex = PercentEncodeAll(text), .spd = spd, .vol = vol, .per = per, .aue = aue, .tok = token});
  return {.name = std::move(name), .request = SpeechPost(body), .contentType = std::move(contentType),
          .aue = std::move(aue)};
}

// Speech error cases leave contentType empty, which sends them to CheckSpeechError.
LoadCase SpeechError(std::string name, std::string request, long status, int errNo) {
  return {.name = std::move(name), .request = std::move(request), .status = status, .errNo = errNo};
}

// Token cases select the Token endpoint; header and method stay empty unless a case needs an extra
// header or another method.
LoadCase TokenError(std::string name, std::string target, long status, std::string error, std::string header = {},
                    std::string method = {}) {
  return {.name = std::move(name), .endpoint = LoadCase::Endpoint::Token, .request = std::move(target),
          .tokenHeader = std::move(header), .tokenMethod = std::move(method), .status = status,
          .oauthError = std::move(error)};
}

}  // namespace

// Every speech request asks for Connection: close, and RunLoadCase then requires the service to
// close. Each line of extraHeaders must end in CR LF, because the blank line follows directly.
std::string SpeechPost(const std::string& body, const std::string& extraHeaders) {
  return "POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// The cases vary the format through aue 3, 6, 4 and 5, the voice through per, and the speed and
// volume, each paired with its expected Content-Type.
std::vector<LoadCase> GoodLoadCases(const std::string& token) {
  const std::string mp3 = "audio/mpeg";
  return {
      Good("mp3 default voice", token, "今天天气很好。", "3", mp3, "111"),
      Good("mp3 voice 0, fast", token, "你好，世界！", "3", mp3, "0", "8"),
      Good("wav voice 3", token, "我们一起去公园散步吧。", "6", "audio/wav", "3"),
      Good("mp3 voice 4, loud", token, "春天来了，花儿都开了。", "3", mp3, "4", "5", "9"),
      Good("pcm 16k voice 1", token, "图书馆里很安静。", "4", "audio/L16;rate=16000", "1"),
      Good("pcm 8k", token, "他每天早上六点起床。", "5", "audio/L16;rate=8000", "111"),
  };
}

// Builds one case for each way a request can fail, with the HTTP status and err_no the service
// must answer.
std::vector<LoadCase> BadLoadCases(const std::string& token) {
  // A valid tex field, shared by the cases that break some other field.
  const std::string tex = "tex=" + PercentEncodeAll("你好");
  const auto form = [&](const std::string& fields) { return SpeechPost(fields); };
  const auto withTex = [&](const std::string& texField, const std::string& rest = "") {
    // withTex keeps every field valid except tex and whatever rest appends; withField appends one
    // more field to an otherwise valid form.
    return form("tex=" + texField + "&lan=zh&cuid=load&ctp=1&tok=" + token + rest);
  };
  const auto withField = [&](const std::string& field) {
    return form(tex + "&lan=zh&cuid=load&ctp=1&tok=" + token + "&" + field);
  };
  std::string longText;
  // 5500 three-byte characters make 16500 bytes of text. The expected err_no is the text limit's
  // 503, not the 505 of an oversized body.
  for (int i = 0; i < 5500; ++i) longText += "好";  // 16500 bytes of UTF-8: over the text limit
  std::string manyHeaders;
  // 400 headers of 24 to 26 bytes each, roughly 10 KB in all, expected to be refused with 431.
  for (int i = 0; i < 400; ++i) manyHeaders += "X-H" + std::to_string(i) + ": abcdefghijklmnop\r\n";
  // The built-in client pair, reused so that each token case fails only on the part it changes.
  const std::string creds = "&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";
  const std::string tokenPath = "/oauth/2.0/token?";

  // HTTP-level failures expect err_no 505, form and field errors 501, token errors 502, and text
  // over the limit 503; token cases expect OAuth error names instead.
  return {
      // HTTP that does not parse.
      SpeechError("garbage", "HELLO\x01 there\r\n\r\n", 400, 505),
      SpeechError("bad version", "POST /text2audio HTTP/9.x\r\nHost: x\r\n\r\n", 400, 505),
      SpeechError("negative length", "POST /text2audio HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400, 505),
      SpeechError("two lengths", "POST /text2audio HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400,
                  505),
      SpeechError("bad chunk size", "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n",
                  400, 505),
      SpeechError("gzip transfer coding",
                  "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n" + withTex(PercentEncodeAll("你")), 501,
                  505),
      SpeechError("gzip after chunked",
                  "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n\r\n0\r\n\r\n",
                  400, 505),
      SpeechError("header without colon", "POST /text2audio HTTP/1.1\r\nHost x\r\nContent-Length: 0\r\n\r\n", 400, 505),
      SpeechError(std::string("zero byte in a header"),
                  "POST /text2audio HTTP/1.1\r\nX-A: a\0b\r\nContent-Length: 0\r\n\r\n"s, 400, 505),
      // Forms that do not decode or do not check.
      SpeechError("bad escape", withTex("%E4%BD%A"), 400, 501),
      SpeechError("escape not hex", withTex("%zz%E4%BD%A0"), 400, 501),
      SpeechError("escape at the end", withTex("%E4%BD%A0%"), 400, 501),
      SpeechError("overlong UTF-8", withTex("%C0%80"), 400, 501),
      SpeechError("byte FF", withTex("%FF%FE"), 400, 501),
      SpeechError("surrogate", withTex("%ED%A0%80"), 400, 501),
      SpeechError("truncated UTF-8", withTex("%E4%BD"), 400, 501),
      SpeechError("GBK text", withTex("%C4%E3%BA%C3"), 400, 501),
      SpeechError("empty tex", withTex(""), 400, 501),
      SpeechError("tex twice", withTex(PercentEncodeAll("你"), "&" + tex), 400, 501),
      SpeechError("lan en", form(tex + "&lan=en&cuid=load&ctp=1&tok=" + token), 400, 501),
      SpeechError("no cuid", form(tex + "&lan=zh&ctp=1&tok=" + token), 400, 501),
      SpeechError("ctp 0", form(tex + "&lan=zh&cuid=load&ctp=0&tok=" + token), 400, 501),
      SpeechError("spd 10", withField("spd=10"), 400, 501),
      SpeechError("pit x", withField("pit=x"), 400, 501),
      SpeechError("vol -1", withField("vol=-1"), 400, 501),
      SpeechError("per 5", withField("per=5"), 400, 501),
      SpeechError("aue 8", withField("aue=8"), 400, 501),
      SpeechError("binary body", form("\x00\x01\xff=\x7f&&=%"s), 400, 501),
      SpeechError("no token", form(tex + "&lan=zh&cuid=load&ctp=1"), 401, 502),
      SpeechError("unknown token", form(tex + "&lan=zh&cuid=load&ctp=1&tok=" + std::string(64, 'a')), 401, 502),
      SpeechError("wrong path", "GET /other HTTP/1.1\r\nConnection: close\r\n\r\n", 404, 505),
      SpeechError("GET", "GET /text2audio HTTP/1.1\r\nConnection: close\r\n\r\n", 405, 505),
      SpeechError("JSON body",
                  "POST /text2audio HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                  "Connection: close\r\n\r\n{}",
                  415, 505),
      // Too large.
      SpeechError("large header", SpeechPost(tex, "X-Big: " + std::string(20000, 'a') + "\r\n"), 431, 505),
      SpeechError("many headers", SpeechPost(tex, manyHeaders), 431, 505),
      SpeechError("long target", "POST /text2audio?" + std::string(10000, 'q') + " HTTP/1.1\r\n\r\n", 431, 505),
      SpeechError("declared body too large", "POST /text2audio HTTP/1.1\r\nContent-Length: 99999999\r\n\r\n", 413, 505),
      SpeechError("body too large", SpeechPost(tex + "&x=" + std::string(300 * 1024, 'a')), 413, 505),
      SpeechError("chunked body too large",
                  "POST /text2audio HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n40000\r\n" +
                      std::string(0x40000, 'a') + "\r\n40000\r\n" + std::string(0x40000, 'a') + "\r\n0\r\n\r\n",
                  413, 505),
      SpeechError("text too long", withTex(PercentEncodeAll(longText)), 413, 503),
      // The token endpoint over TLS.
      TokenError("wrong secret", tokenPath + "grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=x",
                 401, "invalid_client"),
      TokenError("no grant type", tokenPath + "client_id=a&client_secret=b", 400, "invalid_request"),
      TokenError("code grant", tokenPath + "grant_type=authorization_code" + creds, 400, "unsupported_grant_type"),
      TokenError("bad escape in query", tokenPath + "grant_type=%zz" + creds, 400, "invalid_request"),
      TokenError("grant twice", tokenPath + "grant_type=client_credentials&grant_type=client_credentials" + creds, 400,
                 "invalid_request"),
      TokenError("token path unknown", "/oauth/2.0/other?grant_type=client_credentials" + creds, 404,
                 "invalid_request"),
      TokenError("token DELETE", tokenPath + "grant_type=client_credentials" + creds, 405, "invalid_request", {},
                 "DELETE"),
      TokenError("token gzip transfer coding", tokenPath + "grant_type=client_credentials" + creds, 501,
                 "invalid_request", "Transfer-Encoding: gzip"),
      TokenError("token header too large", tokenPath + "grant_type=client_credentials" + creds, 431, "invalid_request",
                 "X-Big: " + std::string(20000, 'b')),
  };
}

// Sends the request and reads until the service closes or the time runs out. It polls at most 100
// ms at a time, so the deadline is rechecked. Reading and sending are interleaved, so a reply that
// arrives before the request is fully sent is still caught.
RawReply RawExchange(int port, const std::string& request, std::chrono::milliseconds within) {
  Socket socket = Connect(port);
  if (socket.Fd() < 0) return {};
  const auto deadline = Clock::now() + within;
  std::size_t sent = 0;
  bool sending = true;
  bool closed = false;
  std::string received;
  while (!closed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd ready{socket.Fd(), static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0};
    // A timeout or an interrupted poll just loops back to recheck the deadline.
    if (::poll(&ready, 1, static_cast<int>(std::min<long>(left, 100))) <= 0) continue;
    if (ready.revents & (POLLIN | POLLHUP | POLLERR)) {
      char buffer[16384];
      const ssize_t got = ::recv(socket.Fd(), buffer, sizeof buffer, 0);
      if (got > 0) {
        received.append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        closed = true;
      }
    }
    if (sending && (ready.revents & POLLOUT)) {
      const ssize_t put = ::send(socket.Fd(), request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
      if (put > 0) sent += static_cast<std::size_t>(put);
      // The service may stop reading once it has answered; the rest is not needed.
      if (put < 0 && errno != EAGAIN && errno != EINTR) sending = false;
      // No half-close: the service takes the end of a client's input for its leaving.
      if (sent == request.size()) sending = false;
    }
  }
  // closed records whether the service ended the connection within the deadline, which RunLoadCase
  // requires of every speech reply.
  return ParseReply(received, closed);
}

// Connects and sends the whole request within the deadline, then leaves the connection open for
// Read. sent_ says whether every byte went out, and fd_ stays -1 when the connect failed.
SentRequest::SentRequest(int port, const std::string& request, std::chrono::milliseconds within) {
  Socket socket = Connect(port);
  if (socket.Fd() < 0) return;
  const auto deadline = Clock::now() + within;
  std::size_t done = 0;
  while (done < request.size() && Clock::now() < deadline) {
    pollfd ready{socket.Fd(), POLLOUT, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    const ssize_t put = ::send(socket.Fd(), request.data() + done, request.size() - done, MSG_NOSIGNAL);
    if (put > 0) done += static_cast<std::size_t>(put);
    if (put < 0 && errno != EAGAIN && errno != EINTR) break;
  }
  sent_ = done == request.size();
  // Release moves the descriptor out, so the local Socket leaves it open and the destructor's
  // Close is what closes it.
  fd_ = socket.Release();
}

SentRequest::~SentRequest() { Close(); }

void SentRequest::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads until within has passed, limit bytes have arrived, the stream ends or an error occurs.
// Each recv is capped to the room left, so the result never exceeds limit.
std::string SentRequest::Read(std::chrono::milliseconds within, std::size_t limit) {
  std::string received;
  const auto deadline = Clock::now() + within;
  while (fd_ >= 0 && received.size() < limit && Clock::now() < deadline) {
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0) continue;
    char buffer[16384];
    const ssize_t got = ::recv(fd_, buffer, std::min(sizeof buffer, limit - received.size()), 0);
    // End of stream or an error other than would-block or interrupt stops reading.
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) break;
    if (got > 0) received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

// Walks the body frame by frame from its first byte, so any leading tag or stray trailing bytes
// fail. Each header must carry the sync bits, MPEG-2 Layer III, an allowed bit rate, 16 kHz and
// mono.
std::string CheckMp3Frames(const std::string& bytes) {
  // Indexed by the top four bits of the third header byte; the entries holding 0 mark indexes that
  // are refused.
  static constexpr int kMpeg2Kbps[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
  if (bytes.empty()) return "empty MP3";
  std::size_t at = 0;
  int frames = 0;
  while (at < bytes.size()) {
    if (at + 4 > bytes.size()) return "truncated frame header at byte " + std::to_string(at);
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::string where = " at byte " + std::to_string(at);
    if (b(0) != 0xFF || (b(1) & 0xE0) != 0xE0) return "no frame sync" + where;
    // The service encodes 16 kHz speech: MPEG-2 (version bits 10), Layer III (01).
    if ((b(1) >> 3 & 3) != 2 || (b(1) >> 1 & 3) != 1) return "not MPEG-2 Layer III" + where;
    const int kbps = kMpeg2Kbps[b(2) >> 4];
    if (kbps == 0) return "bad bit rate index" + where;
    if ((b(2) >> 2 & 3) != 2) return "not 16 kHz" + where;
    if ((b(3) >> 6) != 3) return "not mono" + where;
    // A frame's length is 72 times the bit rate divided by the sample rate, plus the padding bit.
    // At 32 kbps that is 72 × 32000 / 16000 = 144 bytes, or 145 with padding.
    at += static_cast<std::size_t>(72 * kbps * 1000 / 16000 + (b(2) >> 1 & 1));
    ++frames;
  }
  // A last frame whose declared length runs past the body leaves at beyond the body size.
  if (at != bytes.size()) return "last frame runs past the end";
  return frames > 0 ? "" : "no frames";
}

std::string RunLoadCase(const LoadCase& loadCase, const ServiceProcess& service) {
  // Token cases go over TLS and are checked only as errors. For speech cases, an empty contentType
  // means an error is expected.
  if (loadCase.endpoint == LoadCase::Endpoint::Token) return CheckTokenError(loadCase, TokenExchange(service, loadCase));
  const RawReply reply = RawExchange(service.SpeechPort(), loadCase.request, 30s);
  std::string failure = loadCase.contentType.empty() ? CheckSpeechError(loadCase, reply) : CheckAudio(loadCase, reply);
  // Every speech reply must also end with the service closing the connection within 30 s.
  if (!reply.closed) failure += " (the connection stayed open)";
  return failure;
}

// Threads take request numbers from one shared counter, so each number below requests runs exactly
// once. Even numbers use good cases and odd numbers bad ones, cycling each table by i / 2; i = 7
// takes bad[3 % bad.size()]. Both tables must be non-empty, because the index is taken modulo
// their size.
LoadLevel RunLoadLevel(const ServiceProcess& service, const std::vector<LoadCase>& good,
                       const std::vector<LoadCase>& bad, int clients, int requests) {
  LoadLevel level;
  level.clients = clients;
  level.outcomes.resize(static_cast<std::size_t>(requests));
  std::atomic<int> next{0};
  const auto start = Clock::now();
  std::vector<std::thread> threads;
  for (int client = 0; client < clients; ++client) {
    threads.emplace_back([&] {
      for (int i = next++; i < requests; i = next++) {
        const bool isGood = i % 2 == 0;
        const auto& table = isGood ? good : bad;
        const LoadCase& loadCase = table[static_cast<std::size_t>(i / 2) % table.size()];
        const auto begun = Clock::now();
        std::string failure = RunLoadCase(loadCase, service);
        // Each slot of outcomes is written by the one thread that drew its number, so no lock is
        // needed; the joins below make the writes visible.
        auto& outcome = level.outcomes[static_cast<std::size_t>(i)];
        outcome.seconds = std::chrono::duration<double>(Clock::now() - begun).count();
        outcome.good = isGood;
        outcome.name = loadCase.name;
        outcome.failure = std::move(failure);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Wall time runs from before the first thread starts until the last one has joined.
  level.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  return level;
}

// Nearest-rank percentiles: the p-th value is the ceil(p × n)-th smallest. With 10 samples, p50 is
// the 5th, p90 the 9th and p99 the 10th; the maximum comes last. An empty list gives a default
// Percentiles.
Percentiles LatencyPercentiles(std::vector<double> seconds) {
  if (seconds.empty()) return {};
  std::sort(seconds.begin(), seconds.end());
  const auto rank = [&](double p) {
    const auto index = static_cast<std::size_t>(std::ceil(p * static_cast<double>(seconds.size())));
    // The clamp keeps a rank of 0 from reading before the first element.
    return seconds[std::clamp<std::size_t>(index, 1, seconds.size()) - 1];
  };
  return {rank(0.50), rank(0.90), rank(0.99), seconds.back()};
}

// Splits the recorded times by whether the case was a good one.
std::vector<double> Latencies(const LoadLevel& level, bool good) {
  std::vector<double> seconds;
  for (const auto& outcome : level.outcomes) {
    if (outcome.good == good) seconds.push_back(outcome.seconds);
  }
  return seconds;
}

// Reads resident and peak memory from the /proc status of the service and of the direct children
// of each of its threads. Lines that are missing, or a process that is already gone, leave those
// fields as ProcessMemory{.pid} made them.
std::vector<ProcessMemory> ServiceTreeMemory(pid_t service) {
  const auto read = [](pid_t pid) {
    ProcessMemory memory{.pid = pid};
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
      // atol skips the spaces after the label and stops at the kB unit.
      if (line.rfind("VmRSS:", 0) == 0) memory.rssKiB = std::atol(line.c_str() + 6);
      if (line.rfind("VmHWM:", 0) == 0) memory.hwmKiB = std::atol(line.c_str() + 6);
    }
    return memory;
  };
  std::vector<ProcessMemory> tree{read(service)};
  // Workers are started from pool threads, so each thread's children count.
  std::error_code ignored;
  const std::string tasks = "/proc/" + std::to_string(service) + "/task";
  // The error_code overload turns a missing task directory into an empty walk instead of an
  // exception.
  for (const auto& task : std::filesystem::directory_iterator(tasks, ignored)) {
    std::ifstream children(task.path() / "children");
    // Only direct children are read; their own children are not followed.
    for (pid_t child; children >> child;) tree.push_back(read(child));
  }
  return tree;
}

long TotalRssKiB(const std::vector<ProcessMemory>& tree) {
  long total = 0;
  for (const auto& process : tree) total += process.rssKiB;
  return total;
}

// The thread starts inside the constructor and samples until the destructor sets stop_, keeping in
// peak_ the largest total seen.
MemorySampler::MemorySampler(pid_t service, std::chrono::milliseconds interval)
    : thread_([this, service, interval] {
        while (!stop_) {
          const long total = TotalRssKiB(ServiceTreeMemory(service));
          long seen = peak_;
          // Raises peak_ only when the new total is higher; a failed compare_exchange_weak reloads
          // seen and the test is retried.
          while (total > seen && !peak_.compare_exchange_weak(seen, total)) {
          }
          std::this_thread::sleep_for(interval);
        }
      }) {}

// The join can wait up to one interval, because the thread checks stop_ only between sleeps.
MemorySampler::~MemorySampler() {
  stop_ = true;
  thread_.join();
}

// One slow connection. Bytes of drip go out one per tick, cycling through the string, and result
// holds what the service sent back and whether and when it closed.
struct SlowSenders::Sender {
  std::string kind;
  Socket socket;
  std::string drip;  // sent a byte at a time, over and over
  std::size_t dripped = 0;
  Clock::time_point connected = Clock::now();
  bool done = false;
  Result result = {};
};

// Opens copies of each of four kinds of connection and sends each one its opening. A thread then
// sends one drip byte per open connection every interval, until all are closed or giveUpAfter has
// passed.
SlowSenders::SlowSenders(const ServiceProcess& service, int copies, std::chrono::milliseconds every,
                         std::chrono::milliseconds giveUpAfter) {
  struct Kind {
    std::string name;
    int port;
    std::string opening;
    std::string drip;
  };
  // A TLS handshake record announcing 512 bytes, which then come one at a time.
  const std::string tlsRecord("\x16\x03\x01\x02\x00", 5);
  // The header and body kinds never finish their requests, and the TLS kind repeats a record whose
  // 512 announced bytes trickle in. The silent kind sends nothing after connecting.
  const std::vector<Kind> kinds{
      {"header drip", service.SpeechPort(), "POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "a"},
      {"body drip", service.SpeechPort(),
       "POST /text2audio HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4000\r\n\r\ntex=", "%E4"},
      {"TLS drip", service.TokenPort(), {}, tlsRecord + std::string(512, '\0')},
      {"silent", service.SpeechPort(), {}, {}},
  };
  for (int copy = 0; copy < copies; ++copy) {
    for (const auto& kind : kinds) {
      Sender sender{.kind = kind.name, .socket = Connect(kind.port), .drip = kind.drip};
      sender.result.kind = kind.name;
      // A short or failed send of the opening marks the sender done from the start; an empty
      // opening sends 0 bytes and still counts as sent.
      if (sender.socket.Fd() < 0 ||
          ::send(sender.socket.Fd(), kind.opening.data(), kind.opening.size(), MSG_NOSIGNAL) !=
              static_cast<ssize_t>(kind.opening.size())) {
        sender.done = true;  // never connected: counts as not cut off
      }
      senders_.push_back(std::move(sender));
    }
  }
  // senders_ is filled before the thread starts, and from then until Finish or the destructor
  // joins, only that thread touches it.
  thread_ = std::thread([this, every, giveUpAfter] {
    const auto giveUp = Clock::now() + giveUpAfter;
    auto nextDrip = Clock::now() + every;
    while (Clock::now() < giveUp) {
      bool open = false;
      // nextDrip advances by whole intervals, so a late tick does not shift the ones after it.
      const bool drip = Clock::now() >= nextDrip;
      if (drip) nextDrip += every;
      for (auto& sender : senders_) {
        if (sender.done) continue;
        const int fd = sender.socket.Fd();
        bool closed = false;
        char buffer[4096];
        // Drains everything already received before deciding whether the connection is still open.
        for (;;) {
          const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
          if (got > 0) {
            sender.result.received.append(buffer, static_cast<std::size_t>(got));
            continue;
          }
          // recv returning 0 means the service closed the connection; EAGAIN or EWOULDBLOCK means
          // it is still open with nothing to read.
          closed = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
          break;
        }
        if (!closed && drip && !sender.drip.empty()) {
          const char byte = sender.drip[sender.dripped++ % sender.drip.size()];
          // A send failure other than EAGAIN also counts as the service cutting the connection
          // off.
          if (::send(fd, &byte, 1, MSG_NOSIGNAL) < 0 && errno != EAGAIN) closed = true;
        }
        if (closed) {
          sender.done = true;
          sender.result.cutOff = true;
          // seconds runs from the Sender's construction to the moment the close was seen, to
          // within one 20 ms pass of the loop.
          sender.result.seconds = std::chrono::duration<double>(Clock::now() - sender.connected).count();
          sender.socket.Close();
        } else {
          open = true;
        }
      }
      // Ends early once every connection is done.
      if (!open) break;
      std::this_thread::sleep_for(20ms);
    }
  });
}

SlowSenders::~SlowSenders() {
  // Waits out the same thread, so destroying a SlowSenders can take up to giveUpAfter.
  if (thread_.joinable()) thread_.join();
}

// Waits for the drip thread, then copies each result in creation order, which cycles through the
// four kinds once per copy.
std::vector<SlowSenders::Result> SlowSenders::Finish() {
  if (thread_.joinable()) thread_.join();
  std::vector<Result> results;
  for (const auto& sender : senders_) results.push_back(sender.result);
  return results;
}

}  // namespace lirato::testing
