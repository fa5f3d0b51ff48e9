// Private to net/: the URL and header helpers HttpRequestWinInet is built on, apart from
// the routine so that their tests can reach them.
//
//   UrlHost("http://Example.COM:81/A", false) == "example.com"
//   UrlPath("http://Example.COM:81/A?b") == "/A?b"
#pragma once

#include <cstdint>

#include "text/text.h"

namespace lirato {

// Host of url, lower-cased, with its ":port" only when keepPort; a URL without a scheme
// counts as http.
[[nodiscard]] Text UrlHost(const Text& url, bool keepPort);
// Port of url: the number after the host's last ":" (0 when that is no number), else 443
// for https and 80 otherwise.
[[nodiscard]] int32_t UrlPort(const Text& url);
// Request target of url in its own case, query and fragment included; "/" when there is none.
[[nodiscard]] Text UrlPath(const Text& url);
// The bytes after the first ":", trimmed of spaces; empty without a colon.
[[nodiscard]] Text HeaderValueAfterColon(const Text& text);
// The agent the request is opened with: taken from a "User-Agent:" line of headers (any
// case; falling back to the text after the block's first colon), else the default agent.
// It goes on the wire only when the block itself carries no User-Agent line.
[[nodiscard]] Text WinInetUserAgent(const Text& headers);

}  // namespace lirato
