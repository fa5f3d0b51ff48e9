// HttpRequestWinHttp: one synchronous HTTP or HTTPS request; returns the body as text
// (re-decoded when the page declares another charset). Failures are reported as the
// numbered texts "700 ..." to "713 ..." in statusText. The optional parameters live in
// WinHttpCall; outputs are written into it only on the paths that produce them.
//
//   Text page = HttpRequestWinHttp("https://host/oauth/2.0/token?...");
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "text/bytes.h"
#include "text/text.h"

namespace lirato {

struct WinHttpCall {
  int32_t method = 0;
  Text bodyText;
  Text sendCookies;                   // in/out: a cookie merge removes its spaces
  Text returnedCookies;               // in/out: appended to
  Text extraHeaders;
  Text returnedHeaders;               // out
  bool noRedirect = false;
  Text serverUser;
  Text serverPassword;
  Text proxy;
  Text proxyUser;
  Text proxyPassword;
  int32_t timeoutSeconds = 0;         // below 1: 30 seconds
  Text redirectTarget;                // out
  Text statusText;                    // out: "200 OK", or an error text
  Bytes responseBytes;                // out
  bool autoMergeCookies = true;
  bool addDefaultHeaders = true;
  Bytes bodyBytes;
  bool normalizeHeaders = true;
  // Polled during the transfer; returning true abandons it as a failed request.
  std::function<bool()> abandon;
};

// The response body as GBK text; empty whenever the exchange stopped before the response.
Text HttpRequestWinHttp(const Text& url, WinHttpCall& call);
// The same with every optional parameter but method omitted.
Text HttpRequestWinHttp(const Text& url, int32_t method = 0);

}  // namespace lirato
