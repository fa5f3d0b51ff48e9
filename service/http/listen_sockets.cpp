/*
 * Takes over the sockets systemd passed and accepts them only if there are exactly two listening
 * TCP sockets, token then speech, recording the family of each.
 */
#include "service/http/listen_sockets.h"

#include <sys/socket.h>
#include <systemd/sd-daemon.h>

namespace lirato::service {
namespace {

// AF_INET or AF_INET6 for a listening TCP socket; 0 for anything else.
int ListeningTcpFamily(int fd) {
  for (const int family : {AF_INET, AF_INET6}) {
    // Arguments: a stream socket (SOCK_STREAM), listening (1), any port (0). A positive result
    // means the descriptor matches that family.
    if (sd_is_socket_inet(fd, family, SOCK_STREAM, 1, 0) > 0) return family;
  }
  return 0;
}

}  // namespace

std::variant<ListenSockets, std::string> TakeListenSockets() {
  // Passing 1 unsets systemd's environment variables, so the worker processes started later do not
  // see them.
  const int count = sd_listen_fds(1);
  if (count < 0) return std::string("cannot read the sockets systemd passed");
  if (count == 0) return ListenSockets{};
  if (count != 2) {
    return "systemd passed " + std::to_string(count) +
           " sockets; the socket unit must list two: the token address, then the speech address";
  }
  ListenSockets sockets;
  // Passed descriptors start at SD_LISTEN_FDS_START in the unit's order, so the token socket comes
  // first and the speech socket next.
  sockets.token = SD_LISTEN_FDS_START;
  sockets.speech = SD_LISTEN_FDS_START + 1;
  sockets.tokenFamily = ListeningTcpFamily(sockets.token);
  sockets.speechFamily = ListeningTcpFamily(sockets.speech);
  if (sockets.tokenFamily == 0 || sockets.speechFamily == 0) {
    return std::string("the sockets systemd passed are not listening TCP sockets (ListenStream=)");
  }
  return sockets;
}

}  // namespace lirato::service
