// Cutting an http or https URL into the parts a request is built from.
//
//   CrackUrl("https://Host:8443/a/b?x=1") -> {secure, "Host", 8443, "/a/b", "?x=1"}
//   CrackUrl("ftp://host/") -> nullopt
#pragma once

#include <cstdint>
#include <optional>

#include "text/text.h"

namespace lirato {

struct UrlComponents {
  bool secure = false;  // the scheme is https
  Text host;            // as written; an IPv6 address keeps its brackets
  int32_t port = 0;     // the scheme's default when the URL names none
  Text path;            // from the first "/" after the host up to "?" or "#"; may be empty
  Text extra;           // from that "?" or "#" to the end; may be empty
};

// nullopt when the scheme (any case) is neither http nor https, the host is empty, or the
// port is not a number from 1 to 65535. A user name and password before "@" are skipped.
[[nodiscard]] std::optional<UrlComponents> CrackUrl(const Text& url);

// The request target: "/" when the path is empty (the extra part is then dropped), else
// the path followed by the extra part.
[[nodiscard]] Text ObjectName(const UrlComponents& parts);

}  // namespace lirato
