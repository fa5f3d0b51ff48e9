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
  int32_t method = 0;                 // 0 GET, 1 POST, 2 HEAD, 3 PUT, 4 OPTIONS, 5 DELETE,
                                      // 6 TRACE, 7 CONNECT; any other number GET
  Text bodyText;
  // in/out. Given: sent as a Cookie line, and cookies set along a redirect chain travel on
  // in it. Empty: no cookie is sent or kept by the transport. A cookie merge removes its spaces.
  Text sendCookies;
  Text returnedCookies;               // in/out: the response's cookies are added as further items
  Text extraHeaders;                  // lines separated by CR LF
  Text returnedHeaders;               // out: the final response's raw block, status line first
  // Redirects are followed as HTTP says (303 turns the method into GET, 301 and 302 turn
  // POST into GET, all else goes again with its body); an https request never follows a
  // redirect to http.
  bool noRedirect = false;
  Text serverUser;                    // Basic credentials, used only when both halves are given
  Text serverPassword;
  Text proxy;                         // host:port; empty: no proxy, not even the environment's
  Text proxyUser;                     // as serverUser, for the proxy
  Text proxyPassword;
  int32_t timeoutSeconds = 0;         // below 1: 30 seconds
  Text redirectTarget;                // out: the last "Location: " value, when there is one
  // out: "200 OK", or an error text. "713 ..." stays when the body broke off after the
  // headers, although the headers and the bytes that did arrive are handed back.
  Text statusText;
  Bytes responseBytes;                // out
  // out: the exchange failed because the server's certificate was not trusted (another CA,
  // a wrong host name, expired); statusText then says the request could not be sent.
  bool certificateRefused = false;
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
