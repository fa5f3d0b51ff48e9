// Forwards every connection made to a fixed port on 127.0.0.1 to another local port,
// byte for byte (TLS passes through untouched). The end-to-end test uses it to put the
// recording servers, which take ephemeral ports, behind the ports compiled into the
// program under test.
//
//   PortRelay relay(28613, server.Port());
//   ASSERT_TRUE(relay.Listening()) << "port taken";
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace lirato::testing {

class PortRelay {
 public:
  PortRelay(uint16_t listenPort, uint16_t targetPort);
  ~PortRelay();
  PortRelay(const PortRelay&) = delete;
  PortRelay& operator=(const PortRelay&) = delete;

  // False when the listening port could not be bound (for instance, it is taken). The
  // socket has SO_REUSEADDR, so connections of an earlier run left in TIME_WAIT never hold it.
  [[nodiscard]] bool Listening() const { return listener_ >= 0; }

 private:
  void Accept();
  void Pump(int client);

  uint16_t targetPort_;
  int listener_ = -1;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::mutex mutex_;
  std::vector<std::thread> connections_;
};

}  // namespace lirato::testing
