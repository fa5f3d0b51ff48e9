// Reading a raw response header block: the status line first, then one header line per
// CR LF, as both request routines hand it back. Pure functions of the block's bytes.
//
//   StatusTextOf("HTTP/1.1 404 Not Found\r\n\r\n") == "404 Not Found"
//   CollectSetCookies("HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n") == "a=1; b=2"
#pragma once

#include <optional>

#include "text/text.h"

namespace lirato {

// The text from byte 10 (just after "HTTP/1.1 ") up to the first CR LF; empty without one.
[[nodiscard]] Text StatusTextOf(const Text& headerBlock);
// name=value of every line named exactly "Set-Cookie" (before its first ": "), attributes
// dropped, trimmed, joined with "; " in block order; empty when there is none. A line with
// an empty cookie adds nothing.
[[nodiscard]] Text CollectSetCookies(const Text& headerBlock);
// The rest of the last line starting "Location: " (any letter case); nullopt when none does.
[[nodiscard]] std::optional<Text> LastLocation(const Text& headerBlock);

}  // namespace lirato
