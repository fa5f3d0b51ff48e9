// Whether an address is loopback, so that only this machine can reach a socket bound to it.
//
//   IsLoopbackAddress("127.0.0.2")   // true
//   IsLoopbackAddress("0.0.0.0")     // false: every interface
#pragma once

#include <string_view>

namespace lirato::service {

// True for IPv4 127.0.0.0/8, IPv6 ::1 and IPv4-mapped ::ffff:127.x.y.z, in their text
// forms; false for anything else, the wildcards 0.0.0.0 and :: included, and for text that
// is no address.
[[nodiscard]] bool IsLoopbackAddress(std::string_view address);

}  // namespace lirato::service
