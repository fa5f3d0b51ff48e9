// Non-blocking loopback sockets for the test servers: a listening socket, an outgoing
// connection, and a byte stream over a socket with optional TLS. Every wait polls in
// short rounds and gives up as soon as the owner's stop flag is set.
//
//   Stream stream(std::move(fd), nullptr);
//   if (stream.WriteAll("ping", stop)) stream.ReadSome(buffer, stop);
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/ssl.h>

namespace lirato::testing {

// Length of one poll round: bounds how long a stop request goes unnoticed.
inline constexpr std::chrono::milliseconds kPollRound{20};

// Owns a file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.Release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

struct SslDeleter {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};
struct SslCtxDeleter {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslPtr = std::unique_ptr<SSL, SslDeleter>;
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxDeleter>;

// A non-blocking socket listening on 127.0.0.1 at an ephemeral port; invalid Fd on failure.
[[nodiscard]] Fd ListenOnLoopback(uint16_t* port);
// Waits up to one poll round for a connection; an invalid Fd when none arrived.
[[nodiscard]] Fd AcceptOne(const Fd& listener);
// Connects (blocking, bounded by timeout) to host:port and makes the socket non-blocking;
// invalid Fd on failure.
[[nodiscard]] Fd ConnectTo(const std::string& host, uint16_t port, std::chrono::milliseconds timeout);

// A byte stream over a connected non-blocking socket, plain or TLS (server side).
class Stream {
 public:
  Stream(Fd fd, SslPtr ssl) : fd_(std::move(fd)), ssl_(std::move(ssl)) {}

  // Completes the TLS handshake (no-op for plain streams); false on failure or stop.
  bool Handshake(const std::atomic<bool>& stop);
  // Appends the bytes available next to out; false at end of stream, on error or on stop.
  bool ReadSome(std::string& out, const std::atomic<bool>& stop);
  // Writes every byte; false when the peer went away or stop was set.
  bool WriteAll(std::string_view bytes, const std::atomic<bool>& stop);
  // Discards whatever arrives until the peer closes (true) or stop is set (false).
  bool DrainUntilPeerCloses(const std::atomic<bool>& stop);
  // Sends TLS close_notify when possible; the socket closes with the object.
  void Shutdown();

  [[nodiscard]] int fd() const { return fd_.get(); }
  [[nodiscard]] bool tls() const { return ssl_ != nullptr; }

 private:
  Fd fd_;
  SslPtr ssl_;
};

// Sleeps for duration in poll rounds; false when stop was set meanwhile.
bool SleepUnlessStopped(std::chrono::milliseconds duration, const std::atomic<bool>& stop);

}  // namespace lirato::testing
