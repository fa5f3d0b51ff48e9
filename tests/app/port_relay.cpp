/*
 * Relays TCP connections from one loopback port to another. The constructor binds and listens,
 * then starts an acceptor thread that polls the listener and hands each client to its own pumping
 * thread. Each pump connects to the target and copies bytes both ways until both sides end. Every
 * wait is a poll of at most kPollMs, so threads notice stop_ within that time. The destructor
 * joins the acceptor before the connection threads, so no thread is added while they are joined.
 */
#include "tests/app/port_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace lirato::testing {

namespace {

// Poll timeout in milliseconds; it bounds how long any thread takes to notice stop_.
constexpr int kPollMs = 50;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address are stored in network byte order, hence htons and htonl.
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Copies what is readable on from to to; false at the end of from or on an error.
bool Forward(int from, int to) {
  std::array<char, 16384> buffer;
  // Zero means the peer closed its side and a negative value means an error; both end this
  // direction.
  const ssize_t n = ::recv(from, buffer.data(), buffer.size(), 0);
  if (n <= 0) return false;
  for (ssize_t sent = 0; sent < n;) {
    // send may accept less than asked, so the rest is sent in a loop. MSG_NOSIGNAL turns a closed
    // peer into an error return instead of SIGPIPE.
    const ssize_t m = ::send(to, buffer.data() + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
    if (m <= 0) return false;
    sent += m;
  }
  return true;
}

}  // namespace

PortRelay::PortRelay(uint16_t listenPort, uint16_t targetPort) : targetPort_(targetPort) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // A failed constructor leaves listener_ at -1, so Listening() is false and no thread is started.
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const sockaddr_in address = Loopback(listenPort);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
    ::close(fd);
    return;
  }
  listener_ = fd;
  acceptor_ = std::thread([this] { Accept(); });
}

PortRelay::~PortRelay() {
  stop_.store(true);
  if (acceptor_.joinable()) acceptor_.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(mutex_);
    // The list is taken out under the lock, and the threads are joined outside it.
    connections.swap(connections_);
  }
  for (std::thread& connection : connections) connection.join();
  // The listener is closed only after the acceptor, its one user, has ended.
  if (listener_ >= 0) ::close(listener_);
}

void PortRelay::Accept() {
  while (!stop_.load()) {
    pollfd ready{listener_, POLLIN, 0};
    if (::poll(&ready, 1, kPollMs) <= 0) continue;
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::lock_guard lock(mutex_);
    connections_.emplace_back([this, client] { Pump(client); });
  }
}

void PortRelay::Pump(int client) {
  const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(targetPort_);
  // When the target cannot be reached, the client is closed at once and sees its connection end.
  if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    if (server >= 0) ::close(server);
    ::close(client);
    return;
  }
  std::array<pollfd, 2> fds{pollfd{client, POLLIN, 0}, pollfd{server, POLLIN, 0}};
  bool clientOpen = true;
  bool serverOpen = true;
  while (!stop_.load() && (clientOpen || serverOpen)) {
    // poll ignores a negative fd, so a direction that has ended is no longer watched while the
    // other keeps flowing.
    fds[0].fd = clientOpen ? client : -1;
    fds[1].fd = serverOpen ? server : -1;
    if (::poll(fds.data(), fds.size(), kPollMs) <= 0) continue;
    // HUP and ERR also go to Forward, whose recv then returns 0 or -1. The half-close passes the
    // end of that stream to the other side while replies can still come back.
    if (clientOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !Forward(client, server)) {
      clientOpen = false;
      ::shutdown(server, SHUT_WR);
    }
    if (serverOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Forward(server, client)) {
      serverOpen = false;
      ::shutdown(client, SHUT_WR);
    }
  }
  ::close(server);
  ::close(client);
}

}  // namespace lirato::testing
