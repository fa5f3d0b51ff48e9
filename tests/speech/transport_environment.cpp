// The token endpoint is HTTPS: every request of this program trusts the test CA only.
#include <gtest/gtest.h>

#include "net/transport_settings.h"
#include "tests/support/recording_server.h"

namespace {

class TransportEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { lirato::InitTransport({.caFile = lirato::testing::GetTestCertificates().caFile}); }
};

[[maybe_unused]] ::testing::Environment* const kTransport =
    ::testing::AddGlobalTestEnvironment(new TransportEnvironment);

}  // namespace
