// Proxy texts as lists: entries separated by spaces or ";", each
// "[scheme=][http://]host[:port]". "http=p" names p for http URLs only; an entry without
// "scheme=" serves every scheme.
//
//   ProxyForUrl("http=10.0.0.1:3128", false) == "10.0.0.1:3128";  ProxyForUrl("http=a:1", true) == ""
#pragma once

#include <string>
#include <string_view>

namespace lirato {

// host[:port] of the entry for an http (secure false) or https URL: the first entry named
// for that scheme, else the first entry without a scheme name; empty: go direct.
[[nodiscard]] std::string ProxyForUrl(std::string_view proxyList, bool secure);

}  // namespace lirato
