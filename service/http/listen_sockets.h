// The listening sockets systemd passes when it starts the service on a first connection
// (socket activation). The socket unit lists the token endpoint's address first and the
// speech endpoint's second, and they arrive in that order. Started by hand, the service
// gets none and binds its own ports.
//
//   auto taken = TakeListenSockets();
//   if (auto* sockets = std::get_if<ListenSockets>(&taken)) server.Listen(&error, *sockets);
#pragma once

#include <string>
#include <variant>

namespace lirato::service {

struct ListenSockets {
  int token = -1;   // listening TCP socket of the token endpoint; -1: bind the port
  int speech = -1;  // the same for the speech endpoint
  // IPv4 or IPv6 (AF_INET, AF_INET6) of each passed socket.
  int tokenFamily = 0;
  int speechFamily = 0;
};

// Takes the sockets systemd passed and clears its variables, so that no child process
// takes them too. None passed: both -1. Anything but two listening TCP sockets: an error
// text naming what was passed.
[[nodiscard]] std::variant<ListenSockets, std::string> TakeListenSockets();

}  // namespace lirato::service
