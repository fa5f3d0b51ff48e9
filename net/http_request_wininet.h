// HttpRequestWinInet: one synchronous HTTP or HTTPS request; returns the response body,
// empty on any failure (nothing reached, no response, a body broken off or stalled).
// The optional parameters live in WinInetCall; the in/out ones are rewritten in place,
// so after the call the caller sees the header block as it was sent. Calls that omit
// cookies share one cookie store for the process.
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
  // out: status line and headers, CR LF separated, ending in the empty line; at most 4999
  // bytes (a longer block keeps only its whole lines that fit); 5000 spaces when no response came.
  Text returnedHeaders;
  bool noRedirect = false;            // redirects otherwise followed as HttpRequestWinHttp follows them
  Bytes postBytes;                    // in/out
  Text proxy;                         // host:port; empty: direct connection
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

}  // namespace lirato
