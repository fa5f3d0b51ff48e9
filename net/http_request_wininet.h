// HttpRequestWinInet: one synchronous HTTP or HTTPS request; returns the response body.
// The optional parameters live in WinInetCall; the in/out ones are rewritten in place,
// so after the call the caller sees the header block as it was sent.
//
//   Bytes reply = HttpRequestWinInet("http://host/text2audio", 1, form);
//
//   WinInetCall call;
//   call.method = 1; call.postText = form;
//   Bytes reply = HttpRequestWinInet(url, call);   // call.returnedHeaders: raw block
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "text/bytes.h"
#include "text/text.h"

namespace lirato {

struct WinInetCall {
  int32_t method = 0;                 // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE, 6 TRACE, 7 CONNECT
  Text postText;
  std::optional<Text> cookies;        // in/out. Given, even empty: the process cookie store is not used
  Text returnedCookies;               // out
  Text headers;                       // in/out
  Text returnedHeaders;               // out: status line and headers, CR LF separated
  bool noRedirect = false;
  Bytes postBytes;                    // in/out
  Text proxy;                         // empty: direct connection
  bool mergeCookies = true;
  bool completeHeaders = true;
  bool normalizeHeaders = true;
  // Polled during the transfer; returning true abandons it as a failed request.
  std::function<bool()> abandon;
};

// The response body; empty on any failure.
Bytes HttpRequestWinInet(const Text& url, WinInetCall& call);
// The same with every optional parameter but method and postText omitted.
Bytes HttpRequestWinInet(const Text& url, int32_t method = 0, const Text& postText = {});

// Host of url, lower-cased, with its ":port" only when keepPort.
[[nodiscard]] Text UrlHost(const Text& url, bool keepPort);
// Port of url: the number after the host's last ":", else 443 for https and 80 otherwise.
[[nodiscard]] int32_t UrlPort(const Text& url);
// Request target of url in its own case, query included; "/" when there is none.
[[nodiscard]] Text UrlPath(const Text& url);
// The bytes after the first ":", trimmed of spaces; empty without a colon.
[[nodiscard]] Text HeaderValueAfterColon(const Text& text);

}  // namespace lirato
