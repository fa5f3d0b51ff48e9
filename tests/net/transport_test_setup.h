// Transport settings for the net suites: trust the test CA, and short stand-in time-outs so
// that a silent fixture ends a request within seconds.
#pragma once

#include "net/transport_settings.h"
#include "tests/support/recording_server.h"

namespace lirato::testing {

inline TransportSettings TestTransportSettings() {
  TransportSettings settings;
  settings.caFile = GetTestCertificates().caFile;
  settings.wininetConnectTimeoutSeconds = 5;
  settings.wininetStallSeconds = 2;
  return settings;
}

inline void UseTestTransport() { InitTransport(TestTransportSettings()); }

}  // namespace lirato::testing
