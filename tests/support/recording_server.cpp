/*
 * Runs a loopback HTTP or HTTPS server that records every complete request and answers it from a
 * script. Each connection thread reads requests with MessageReader, turns them into
 * RecordedRequest values, appends them under the mutex and wakes WaitForRequests. It then picks a
 * reply: the front of the queue filled by QueueReply, else the responder, else a default
 * ScriptedReply. Answer can delay, drip, pause, cut or stall a reply, or never send one, and
 * decides whether the connection stays open. The stop flag set in the destructor ends every wait
 * and loop before the acceptor is joined.
 */
#include "tests/support/recording_server.h"

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>

#include "tests/support/connection_threads.h"
#include "tests/support/http_message.h"
#include "tests/support/socket_stream.h"

namespace lirato::testing {
namespace {

// Largest chunk of a chunked reply; smaller bodies still go out in two chunks so that a
// client's de-chunking is exercised.
constexpr std::size_t kMaxChunk = 4096;

bool HasHeader(const std::vector<std::pair<std::string, std::string>>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& header) { return EqualsIgnoreCase(header.first, name); });
}

std::string ChunkedBody(std::string_view body) {
  std::string out;
  // Each chunk is half the body, rounded up, kept between 1 and kMaxChunk bytes; e.g. 5 bytes go
  // out as chunks of 3 and 2, and 10000 bytes as 4096, 4096 and 1808.
  std::size_t piece = std::clamp<std::size_t>((body.size() + 1) / 2, 1, kMaxChunk);
  char size[32];
  while (!body.empty()) {
    std::string_view chunk = body.substr(0, piece);
    // Chunk sizes are written in lowercase hex.
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    out += size;
    out += chunk;
    out += "\r\n";
    body.remove_prefix(chunk.size());
  }
  out += "0\r\n\r\n";
  return out;
}

// The reply as bytes on the wire, with the length of its head (status line and header
// lines up to the empty line), after which the body counts.
std::pair<std::string, std::size_t> BuildReply(const ScriptedReply& reply, bool headRequest) {
  // A raw reply is sent exactly as scripted; its head ends after the first empty line, or spans
  // all bytes when there is none, so body byte limits count from there.
  if (reply.raw) {
    auto end = reply.raw->find("\r\n\r\n");
    return {*reply.raw, end == std::string::npos ? reply.raw->size() : end + 4};
  }
  std::string out = "HTTP/1.1 " + reply.status + "\r\n";
  for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
  // Framing headers are added only when the script lacks them, so a test can send wrong or
  // conflicting framing on purpose.
  if (reply.chunked && !HasHeader(reply.headers, "Transfer-Encoding")) out += "Transfer-Encoding: chunked\r\n";
  if (!reply.chunked && !HasHeader(reply.headers, "Content-Length")) {
    out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  }
  if (reply.closeAfterReply && !HasHeader(reply.headers, "Connection")) out += "Connection: close\r\n";
  out += "\r\n";
  std::size_t head = out.size();
  // A reply to HEAD keeps its Content-Length or chunked header but carries no body.
  if (!headRequest) out += reply.chunked ? ChunkedBody(reply.body) : reply.body;
  return {std::move(out), head};
}

RecordedRequest ToRecorded(HttpMessage message, bool tls) {
  RecordedRequest request;
  request.receivedAt = std::chrono::steady_clock::now();
  request.raw = std::move(message.raw);
  request.requestLine = std::move(message.startLine);
  auto firstSpace = request.requestLine.find(' ');
  // With no space, the whole line becomes the method and target stays empty.
  request.method = request.requestLine.substr(0, firstSpace);
  if (firstSpace != std::string::npos) {
    auto secondSpace = request.requestLine.find(' ', firstSpace + 1);
    request.target = request.requestLine.substr(firstSpace + 1, secondSpace == std::string::npos
                                                                    ? std::string::npos
                                                                    : secondSpace - firstSpace - 1);
  }
  request.headers = std::move(message.headers);
  request.headerBlock = std::move(message.headerBlock);
  request.body = std::move(message.body);
  request.tls = tls;
  return request;
}

}  // namespace

std::optional<std::string> RecordedRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

struct RecordingServer::Impl {
  explicit Impl(Options opts) : options(opts) {
    listener = ListenOnLoopback(&port);
    if (!listener.valid()) throw std::runtime_error("RecordingServer: cannot listen on 127.0.0.1");
    if (options.tls) {
      const auto& certificates = GetTestCertificates();
      sslContext.reset(SSL_CTX_new(TLS_server_method()));
      // Certificate and key loading failures throw, so a TLS server never starts without them.
      if (!sslContext ||
          SSL_CTX_use_certificate_chain_file(sslContext.get(), certificates.serverCertFile.c_str()) != 1 ||
          SSL_CTX_use_PrivateKey_file(sslContext.get(), certificates.serverKeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        throw std::runtime_error("RecordingServer: cannot load the test server certificate");
      }
    }
    // Started last, because connection threads read the listener, TLS context and options.
    acceptor.Start(listener, stop, [this](Fd fd) { Serve(std::move(fd)); });
  }

  ~Impl() {
    stop = true;
    acceptor.Join();
  }

  void Serve(Fd fd) {
    SslPtr ssl;
    if (sslContext) {
      ssl.reset(SSL_new(sslContext.get()));
      // Each connection gets its own SSL object from the shared context; if one cannot be set up,
      // the connection is dropped unanswered.
      if (!ssl || SSL_set_fd(ssl.get(), fd.get()) != 1) return;
    }
    Stream stream(std::move(fd), std::move(ssl));
    // A failed handshake ends the connection before any request is read or recorded.
    if (!stream.Handshake(stop)) return;
    MessageReader reader(stream, stop);
    reader.AnswerExpectContinue(true);
    while (!stop) {
      auto message = reader.Read(MessageReader::Kind::kRequest);
      // Incomplete requests are neither recorded nor answered.
      if (!message || !message->complete) break;
      RecordedRequest request = ToRecorded(std::move(*message), stream.tls());
      {
        std::lock_guard lock(mutex);
        // Copied, since the request is still needed to choose and write the reply.
        requests.push_back(request);
      }
      // Notified after the lock is released, waking any WaitForRequests caller to recheck the
      // count.
      arrived.notify_all();
      if (!Answer(stream, NextReply(request), request)) break;
    }
    stream.Shutdown();
  }

  ScriptedReply NextReply(const RecordedRequest& request) {
    std::function<ScriptedReply(const RecordedRequest&)> respond;
    {
      std::lock_guard lock(mutex);
      // Queued replies are used first, in the order queued, and the responder is consulted only
      // when the queue is empty.
      if (!queued.empty()) {
        ScriptedReply reply = std::move(queued.front());
        queued.pop_front();
        return reply;
      }
      respond = responder;
    }
    // Called unlocked: a responder may look at the server's requests.
    return respond ? respond(request) : ScriptedReply{};
  }

  // Writes the reply; false when the connection must close afterwards.
  bool Answer(Stream& stream, const ScriptedReply& reply, const RecordedRequest& request) {
    // A stop during the delay ends the connection without a reply.
    if (!SleepUnlessStopped(reply.delay, stop)) return false;
    if (reply.neverReply) {
      // Reads and discards until the client closes, so the request stays unanswered without the
      // server closing first.
      stream.DrainUntilPeerCloses(stop);
      return false;
    }
    auto [bytes, head] = BuildReply(reply, request.method == "HEAD");
    // The cut counts body bytes only; e.g. a 60-byte head and closeAfterBodyBytes of 5 send 65
    // bytes, and then the connection closes.
    if (reply.closeAfterBodyBytes) bytes.resize(std::min(bytes.size(), head + *reply.closeAfterBodyBytes));
    if (reply.stallAfterBodyBytes) bytes.resize(std::min(bytes.size(), head + *reply.stallAfterBodyBytes));
    if (reply.drip.count() > 0) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Drip sleeps between bytes, not before the first one.
        if (i > 0 && !SleepUnlessStopped(reply.drip, stop)) return false;
        if (!stream.WriteAll(std::string_view(bytes).substr(i, 1), stop)) return false;
      }
    } else if (reply.pauseAfterBodyBytes) {
      // The pause falls after the head plus the given body bytes, clamped to the reply's length,
      // and the rest follows it.
      const std::size_t cut = std::min(bytes.size(), head + *reply.pauseAfterBodyBytes);
      if (!stream.WriteAll(std::string_view(bytes).substr(0, cut), stop) || !SleepUnlessStopped(reply.pause, stop) ||
          !stream.WriteAll(std::string_view(bytes).substr(cut), stop)) {
        return false;
      }
    } else if (!stream.WriteAll(bytes, stop)) {
      return false;
    }
    if (reply.stallAfterBodyBytes) {
      // After a stall, the server neither sends more nor closes, so the client has to time out or
      // close.
      stream.DrainUntilPeerCloses(stop);
      return false;
    }
    auto connection = request.Header("Connection");
    bool clientCloses = connection && EqualsIgnoreCase(*connection, "close");
    // Raw replies always close the connection, and so do cut replies, closeAfterReply and a client
    // asking for close; otherwise the loop in Serve reads the next request.
    return !(reply.raw || reply.closeAfterBodyBytes || reply.closeAfterReply || clientCloses);
  }

  Options options;
  uint16_t port = 0;
  Fd listener;
  SslCtxPtr sslContext;
  std::atomic<bool> stop{false};

  mutable std::mutex mutex;
  mutable std::condition_variable arrived;
  std::vector<RecordedRequest> requests;
  std::deque<ScriptedReply> queued;
  std::function<ScriptedReply(const RecordedRequest&)> responder;

  // Declared last: the threads use everything above and are joined before it goes.
  ConnectionAcceptor acceptor;
};

RecordingServer::RecordingServer() : RecordingServer(Options{}) {}
RecordingServer::RecordingServer(Options options) : impl_(std::make_unique<Impl>(options)) {}
RecordingServer::~RecordingServer() = default;

uint16_t RecordingServer::Port() const { return impl_->port; }

std::string RecordingServer::HostPort() const { return "127.0.0.1:" + std::to_string(impl_->port); }

std::string RecordingServer::Url(std::string_view path) const {
  // The scheme follows the tls option, so the URL matches how the server was started.
  return (impl_->options.tls ? "https://" : "http://") + HostPort() + std::string(path);
}

void RecordingServer::SetResponder(std::function<ScriptedReply(const RecordedRequest&)> responder) {
  std::lock_guard lock(impl_->mutex);
  impl_->responder = std::move(responder);
}

void RecordingServer::QueueReply(ScriptedReply reply) {
  std::lock_guard lock(impl_->mutex);
  impl_->queued.push_back(std::move(reply));
}

std::vector<RecordedRequest> RecordingServer::Requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

bool RecordingServer::WaitForRequests(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  // Returns false on timeout. The count covers requests since the last ClearRequests, so after
  // clearing, n counts only new arrivals.
  return impl_->arrived.wait_for(lock, timeout, [&] { return impl_->requests.size() >= n; });
}

void RecordingServer::ClearRequests() {
  std::lock_guard lock(impl_->mutex);
  impl_->requests.clear();
}

}  // namespace lirato::testing
