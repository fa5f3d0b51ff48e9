/*
 * Provides non-blocking socket helpers and a server-side byte stream, plain or TLS, for the test
 * servers. ListenOnLoopback binds a free loopback port. AcceptOne waits one poll round per call,
 * so an accepting loop can recheck its stop flag between calls. Handshake, ReadSome, WriteAll and
 * DrainUntilPeerCloses retry whenever the socket would block, waiting in kPollRound steps and
 * checking the caller's stop flag before each attempt, so a stop is noticed within about one
 * round. For TLS, OpenSSL's want-read or want-write answer picks the direction to wait for, and
 * the error queue is cleared before each SSL call.
 */
#include "tests/support/socket_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include <openssl/err.h>

namespace lirato::testing {
namespace {

// poll takes its timeout as an int count of milliseconds, so the round is converted once here
// (20).
constexpr int kRoundMs = static_cast<int>(kPollRound.count());

void SetNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL, 0);
  // When the flags cannot be read, the descriptor is left blocking as it was.
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Polls fd for events for one round; true when it became ready (or failed, so the
// caller's next attempt sees the error).
bool PollOnce(int fd, short events) {
  pollfd entry{fd, events, 0};
  int ready = poll(&entry, 1, kRoundMs);
  return ready != 0;
}

// After an SSL call returned rc: waits for the socket direction TLS asked for and
// returns true (try again), or false when the call failed for good.
bool WaitForTls(SSL* ssl, int rc, int fd) {
  // SSL_get_error must get the rc of the call just made and reads the thread's error queue; each
  // caller clears that queue right before its SSL call, so stale errors cannot turn a retry into a
  // failure.
  int error = SSL_get_error(ssl, rc);
  if (error == SSL_ERROR_WANT_READ) {
    PollOnce(fd, POLLIN);
  } else if (error == SSL_ERROR_WANT_WRITE) {
    PollOnce(fd, POLLOUT);
  } else {
    // Every other outcome counts as final, including the peer's close_notify, a socket error and a
    // protocol or verification error.
    return false;
  }
  return true;
}

// True when the last socket call only would have blocked or was interrupted.
bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

// Disables Nagle's algorithm, so small pieces such as dripped single bytes or a short head go out
// at once instead of being held back.
void SetNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

// The self-move check matters: without it the descriptor would be closed and then taken back as a
// dead number.
Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

Fd ListenOnLoopback(uint16_t* port) {
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid()) return {};
  int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 asks the kernel for a free port; getsockname below reads back which one was given.
  address.sin_port = 0;
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return {};
  if (listen(fd.get(), 64) != 0) return {};
  socklen_t length = sizeof address;
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
  *port = ntohs(address.sin_port);
  // Non-blocking, so an accept4 after a poll wakeup that finds no pending connection fails with
  // EAGAIN instead of blocking the accepting thread past its stop check.
  SetNonBlocking(fd.get());
  return fd;
}

Fd AcceptOne(const Fd& listener) {
  if (!PollOnce(listener.get(), POLLIN)) return {};
  // The accepted socket is created non-blocking, which every Stream method relies on; when accept4
  // fails, the returned Fd is invalid.
  Fd fd(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (fd.valid()) SetNoDelay(fd.get());
  return fd;
}

Fd ConnectTo(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // Only IPv4 is asked for, and only the first address found is tried.
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr) return {};
  Fd fd(socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, found->ai_protocol));
  int rc = fd.valid() ? connect(fd.get(), found->ai_addr, found->ai_addrlen) : -1;
  freeaddrinfo(found);
  if (!fd.valid()) return {};
  // A non-blocking connect usually returns EINPROGRESS; writability then marks completion, and
  // SO_ERROR tells whether the connect itself succeeded. poll returning 0 means the timeout ran
  // out.
  if (rc != 0) {
    if (errno != EINPROGRESS) return {};
    pollfd entry{fd.get(), POLLOUT, 0};
    if (poll(&entry, 1, static_cast<int>(timeout.count())) != 1) return {};
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return {};
  }
  SetNoDelay(fd.get());
  return fd;
}

bool Stream::Handshake(const std::atomic<bool>& stop) {
  // A plain stream has no handshake to complete.
  if (!ssl_) return true;
  while (!stop) {
    ERR_clear_error();
    int rc = SSL_accept(ssl_.get());
    if (rc == 1) return true;
    if (!WaitForTls(ssl_.get(), rc, fd())) return false;
  }
  return false;
}

bool Stream::ReadSome(std::string& out, const std::atomic<bool>& stop) {
  char buffer[16384];
  while (!stop) {
    if (ssl_) {
      ERR_clear_error();
      int rc = SSL_read(ssl_.get(), buffer, sizeof buffer);
      if (rc > 0) {
        out.append(buffer, static_cast<std::size_t>(rc));
        return true;
      }
      if (!WaitForTls(ssl_.get(), rc, fd())) return false;
    } else {
      ssize_t n = recv(fd(), buffer, sizeof buffer, 0);
      if (n > 0) {
        out.append(buffer, static_cast<std::size_t>(n));
        return true;
      }
      // Zero means the peer closed in order; a negative result falls through to the would-block
      // check.
      if (n == 0) return false;
      if (!WouldBlock()) return false;
      PollOnce(fd(), POLLIN);
    }
  }
  return false;
}

bool Stream::WriteAll(std::string_view bytes, const std::atomic<bool>& stop) {
  while (!bytes.empty()) {
    // Stop is checked before every partial write, so a long reply is abandoned within about a
    // round of the stop.
    if (stop) return false;
    if (ssl_) {
      ERR_clear_error();
      int rc = SSL_write(ssl_.get(), bytes.data(), static_cast<int>(bytes.size()));
      if (rc > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(rc));
        continue;
      }
      if (!WaitForTls(ssl_.get(), rc, fd())) return false;
    } else {
      // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
      // which would end the whole test process.
      ssize_t n = send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && !WouldBlock()) return false;
      PollOnce(fd(), POLLOUT);
    }
  }
  return true;
}

bool Stream::DrainUntilPeerCloses(const std::atomic<bool>& stop) {
  char scratch[4096];
  while (!stop) {
    // Raw reads on purpose: nothing more is ever answered on this connection.
    ssize_t n = recv(fd(), scratch, sizeof scratch, 0);
    if (n == 0) return true;
    // A hard error such as a reset is taken as the peer being gone, just like an orderly close.
    if (n < 0 && !WouldBlock()) return true;
    if (n < 0) PollOnce(fd(), POLLIN);
  }
  return false;
}

void Stream::Shutdown() {
  if (ssl_) {
    ERR_clear_error();
    SSL_shutdown(ssl_.get());
  }
  // Half-closes only the sending side, so the peer reads end of stream while the socket itself
  // stays open until the Fd is destroyed.
  shutdown(fd(), SHUT_WR);
}

bool SleepUnlessStopped(std::chrono::milliseconds duration, const std::atomic<bool>& stop) {
  auto until = std::chrono::steady_clock::now() + duration;
  while (!stop) {
    auto now = std::chrono::steady_clock::now();
    if (now >= until) return true;
    // Sleeps at most one round at a time; for 30 ms that is 20 ms and then 10 ms, with stop
    // checked in between.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, kPollRound));
  }
  return false;
}

}  // namespace lirato::testing
