#include "service/protocol/loopback_address.h"

#include <gtest/gtest.h>

#include <string>

namespace lirato::service {
namespace {

TEST(IsLoopbackAddress, OnlyTheLoopbackRangesInEitherFamily) {
  struct Case {
    std::string address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},        {"127.0.0.2", true},         {"127.255.255.254", true},
      {"::1", true},              {"0:0:0:0:0:0:0:1", true},   {"::ffff:127.0.0.1", true},
      {"0.0.0.0", false},         {"::", false},               {"::ffff:0.0.0.0", false},
      {"126.255.255.255", false}, {"128.0.0.1", false},        {"10.0.0.1", false},
      {"192.168.1.2", false},     {"::2", false},              {"fe80::1", false},
      {"::ffff:10.0.0.1", false}, {"::127.0.0.1", false},      {"localhost", false},
      {"", false},                {"127.0.0.1 ", false},       {"127.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsLoopbackAddress(c.address), c.loopback);
  }
}

}  // namespace
}  // namespace lirato::service
