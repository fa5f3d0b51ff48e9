// Process-wide settings of the two request routines: set once at start-up, before any
// request, from the program's compiled-in build settings or a test's fixture.
#pragma once

#include <string>

namespace lirato {

struct TransportSettings {
  // PEM file of CA certificates trusted instead of the system store; empty: the system store.
  std::string caFile;
  // The WinInet routine's callers give no time-outs; these bound its requests:
  // reaching the server (name, connection, proxy tunnel, TLS), and once the request is out,
  // the longest time without a byte moving. 0 or less: libcurl's own connect limit
  // (300 s), and no stall limit.
  long wininetConnectTimeoutSeconds = 60;
  long wininetStallSeconds = 30;
};

// Initialises the HTTP library once for the process; call in main before threads start.
// Calling it again only replaces the settings.
void InitTransport(const TransportSettings& settings = {});
[[nodiscard]] TransportSettings CurrentTransportSettings();

}  // namespace lirato
