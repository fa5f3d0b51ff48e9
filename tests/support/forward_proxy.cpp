#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <stdexcept>

#include <openssl/evp.h>

#include "tests/support/connection_threads.h"
#include "tests/support/http_message.h"
#include "tests/support/recording_server.h"
#include "tests/support/socket_stream.h"

namespace lirato::testing {
namespace {

// Bound on each origin connection attempt, used both for CONNECT targets and for forwarded
// requests.
constexpr std::chrono::milliseconds kConnectTimeout{5000};

std::string Base64(std::string_view bytes) {
  // EVP_EncodeBlock writes 4 characters for every 3 input bytes, rounded up, plus a terminating
  // NUL; e.g. 5 bytes need 4*((5+2)/3)+1 = 9 bytes. The returned length excludes the NUL, so the
  // resize below drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                               reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

struct HostPort {
  std::string host;
  uint16_t port = 0;
};

// "host:port" (port required unless defaultPort is given); nullopt when malformed.
std::optional<HostPort> ParseHostPort(std::string_view text, std::optional<uint16_t> defaultPort) {
  // The last colon splits host from port, so "a:b:8080" gives host "a:b" and port 8080.
  auto colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    // Without a colon the text is accepted only when a default port exists and the host is
    // nonempty, as for a forwarded authority such as "h", which gets port 80.
    if (!defaultPort || text.empty()) return std::nullopt;
    return HostPort{std::string(text), *defaultPort};
  }
  uint16_t port = 0;
  auto digits = text.substr(colon + 1);
  // from_chars into a uint16_t fails on an empty port and on values above 65535, so "h:" and
  // "h:70000" are rejected; the end check rejects trailing text such as "80x", and colon 0 rejects
  // an empty host.
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (colon == 0 || error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  return HostPort{std::string(text.substr(0, colon)), port};
}

// The 502 carries no Connection: close, so the client connection can stay open after it; the 400
// asks the client to close, matching Serve and Forward closing after a malformed request.
const char* const kBadGateway = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
const char* const kBadRequest = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
// Sent when Proxy-Authorization is absent or differs; Serve keeps the connection open so the
// client can retry with credentials.
const char* const kAuthenticationRequired =
    "HTTP/1.1 407 Proxy Authentication Required\r\n"
    "Proxy-Authenticate: Basic realm=\"test\"\r\n"
    "Content-Length: 0\r\n\r\n";

// True only when the header is present and its whole value is "close", ignoring case; "keep-alive,
// close" does not match.
bool SaysClose(const HttpMessage& message, std::string_view header) {
  auto value = message.Header(header);
  return value && EqualsIgnoreCase(*value, "close");
}

}  // namespace

struct ForwardProxy::Impl {
  explicit Impl(Options opts) : options(std::move(opts)) {
    if (options.requiredCredentials) {
      // Built once, so each request is compared against the exact header value; e.g. user "u" and
      // password "p" expect "Basic " followed by the Base64 of "u:p". An empty string means no
      // credentials are demanded.
      expectedAuthorization =
          "Basic " + Base64(options.requiredCredentials->first + ":" + options.requiredCredentials->second);
    }
    listener = ListenOnLoopback(&port);
    if (!listener.valid()) throw std::runtime_error("ForwardProxy: cannot listen on 127.0.0.1");
    // Started last, after port, listener and expectedAuthorization are set, because Serve runs on
    // acceptor threads and reads them.
    acceptor.Start(listener, stop, [this](Fd fd) { Serve(std::move(fd)); });
  }

  ~Impl() {
    // Setting stop first lets every serving loop see it and end, so Join can return before the
    // members those threads use are destroyed.
    stop = true;
    acceptor.Join();
  }

  void Serve(Fd fd) {
    Stream client(std::move(fd), nullptr);
    MessageReader reader(client, stop);
    // The proxy answers 100-continue itself, which is why Forward skips interim replies from the
    // origin.
    reader.AnswerExpectContinue(true);
    while (!stop) {
      auto request = reader.Read(MessageReader::Kind::kRequest);
      // A stream that ended or broke inside a message ends the connection without any reply.
      if (!request || !request->complete) break;
      auto authorization = request->Header("Proxy-Authorization");
      {
        std::lock_guard lock(mutex);
        // Every complete request is logged, including ones then rejected for credentials; an
        // absent header is logged as an empty string.
        received.emplace_back(request->startLine, authorization.value_or(""));
      }
      // An optional compared with a string is unequal when empty, so a missing header is rejected
      // like a wrong one.
      if (!expectedAuthorization.empty() && authorization != expectedAuthorization) {
        if (!client.WriteAll(kAuthenticationRequired, stop)) break;
        continue;
      }
      auto firstSpace = request->startLine.find(' ');
      // Searching from 0 when there is no first space only keeps the call well defined; the check
      // below rejects that case.
      auto secondSpace = request->startLine.find(' ', firstSpace == std::string::npos ? 0 : firstSpace + 1);
      if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
        client.WriteAll(kBadRequest, stop);
        break;
      }
      std::string method = request->startLine.substr(0, firstSpace);
      // The target is the text between the two spaces; e.g. "CONNECT h:443 HTTP/1.1" gives method
      // "CONNECT" and target "h:443".
      std::string target = request->startLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
      if (method == "CONNECT") {
        // Bytes the client sent after the CONNECT head are already in the reader's buffer, so they
        // are handed over rather than lost; the connection never returns to HTTP afterwards.
        Tunnel(client, target, reader.TakeBuffered());
        break;
      }
      if (!Forward(client, *request, method, target)) break;
    }
    client.Shutdown();
  }

  // Connects to target and relays bytes both ways until either side closes.
  void Tunnel(Stream& client, const std::string& target, std::string early) {
    // CONNECT targets must carry an explicit port.
    auto where = ParseHostPort(target, std::nullopt);
    Fd originFd = where ? ConnectTo(where->host, where->port, kConnectTimeout) : Fd();
    if (!originFd.valid()) {
      client.WriteAll(kBadGateway, stop);
      return;
    }
    Stream origin(std::move(originFd), nullptr);
    // The 200 goes out before anything is relayed, and the early bytes reach the origin before
    // polling starts, keeping their order.
    if (!client.WriteAll("HTTP/1.1 200 Connection established\r\n\r\n", stop)) return;
    if (!early.empty() && !origin.WriteAll(early, stop)) return;
    char buffer[16384];
    while (!stop) {
      pollfd entries[2] = {{client.fd(), POLLIN, 0}, {origin.fd(), POLLIN, 0}};
      // A timeout or an interrupted poll just loops, so the stop flag is checked again at least
      // every kPollRound.
      if (poll(entries, 2, static_cast<int>(kPollRound.count())) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (entries[i].revents == 0) continue;
        Stream& from = i == 0 ? client : origin;
        Stream& to = i == 0 ? origin : client;
        ssize_t n = recv(from.fd(), buffer, sizeof buffer, 0);
        // End of stream or a hard error on either side ends the whole tunnel; EAGAIN, EWOULDBLOCK
        // and EINTR are retried on the next poll.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return;
        if (n > 0 && !to.WriteAll(std::string_view(buffer, static_cast<std::size_t>(n)), stop)) return;
      }
    }
  }

  // Sends an absolute-form request on to its origin and relays the reply; false when the
  // client connection must close.
  bool Forward(Stream& client, const HttpMessage& request, const std::string& method, const std::string& target) {
    constexpr std::string_view kScheme = "http://";
    // Only absolute-form http targets are forwarded; origin-form or https targets get a 400 and
    // the connection closes.
    if (target.compare(0, kScheme.size(), kScheme) != 0) {
      client.WriteAll(kBadRequest, stop);
      return false;
    }
    auto pathStart = target.find('/', kScheme.size());
    std::string authority = target.substr(kScheme.size(), pathStart == std::string::npos ? std::string::npos
                                                                                         : pathStart - kScheme.size());
    std::string path = pathStart == std::string::npos ? "/" : target.substr(pathStart);
    auto where = ParseHostPort(authority, 80);
    Fd originFd = where ? ConnectTo(where->host, where->port, kConnectTimeout) : Fd();
    // An unreachable origin yields a 502, but the client connection stays open when that write
    // succeeds.
    if (!originFd.valid()) return client.WriteAll(kBadGateway, stop);
    Stream origin(std::move(originFd), nullptr);

    // Hop-by-hop lines meant for the proxy go no further; everything else as sent.
    std::string outgoing = method + " " + path + request.startLine.substr(request.startLine.rfind(' ')) + "\r\n";
    for (const auto& line : ParseHeaderLinesRaw(request.headerBlock)) {
      auto name = line.substr(0, line.find(':'));
      if (EqualsIgnoreCase(name, "Proxy-Authorization") || EqualsIgnoreCase(name, "Proxy-Connection")) continue;
      outgoing.append(line).append("\r\n");
    }
    outgoing += "\r\n";
    // The body is taken from raw, not from body, so a chunked body is passed on still chunked,
    // matching its copied Transfer-Encoding header.
    outgoing += request.raw.substr(request.raw.find("\r\n\r\n") + 4);
    if (!origin.WriteAll(outgoing, stop)) return client.WriteAll(kBadGateway, stop);

    // Each forwarded request opens its own origin connection and reader; nothing is reused between
    // requests.
    MessageReader replies(origin, stop);
    for (;;) {
      // Passing the method lets the reader know that a reply to HEAD has no body.
      auto reply = replies.Read(MessageReader::Kind::kResponse, method);
      if (!reply) {
        client.WriteAll(kBadGateway, stop);
        return false;
      }
      // Interim replies (100 Continue) were already given to the client by us.
      if (reply->complete && reply->startLine.compare(0, 10, "HTTP/1.1 1") == 0) continue;
      // A partial reply is still relayed, after which the client connection closes because its
      // framing is broken.
      if (!client.WriteAll(reply->raw, stop) || !reply->complete) return false;
      // A reply with neither length nor transfer coding ran to the origin's end of stream, so the
      // client can only find its end if this connection closes too.
      bool delimitedByClose = method != "HEAD" && !reply->Header("Content-Length") && !reply->Header("Transfer-Encoding");
      return !(delimitedByClose || SaysClose(*reply, "Connection") || SaysClose(request, "Connection") ||
               SaysClose(request, "Proxy-Connection"));
    }
  }

  // Unlike ParseHeaderLines, this keeps each line whole, so forwarded lines are copied byte for
  // byte.
  static std::vector<std::string> ParseHeaderLinesRaw(std::string_view block) {
    std::vector<std::string> lines;
    while (!block.empty()) {
      auto end = block.find("\r\n");
      lines.emplace_back(block.substr(0, end));
      block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    }
    return lines;
  }

  Options options;
  std::string expectedAuthorization;
  uint16_t port = 0;
  Fd listener;
  std::atomic<bool> stop{false};

  mutable std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> received;

  ConnectionAcceptor acceptor;
};

ForwardProxy::ForwardProxy() : ForwardProxy(Options{}) {}
ForwardProxy::ForwardProxy(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}
ForwardProxy::~ForwardProxy() = default;

uint16_t ForwardProxy::Port() const { return impl_->port; }

std::string ForwardProxy::HostPort() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::vector<std::pair<std::string, std::string>> ForwardProxy::Received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

}  // namespace lirato::testing
