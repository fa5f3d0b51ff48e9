// CurlTransfer: one HTTP/1.1 exchange over its own libcurl handle, configured step by step
// (each step reports whether the library took it) and then performed synchronously. What
// comes back is the final response's raw header block and body; nothing outlives the object.
//
//   CurlTransfer transfer;
//   if (transfer.Open() && transfer.SetTarget("http://127.0.0.1:8080/x", "GET", std::nullopt))
//     TransferResult result = transfer.Perform();
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lirato {

// How far an exchange got; one value per way it can end.
enum class TransferOutcome {
  kComplete,         // the final response arrived whole
  kUnusableUrl,      // the URL was refused before anything was sent
  kNotSent,          // never reached the server: unknown host, refused or timed-out connection,
                     // certificate refused, proxy refused the tunnel, request could not be written
  kNoResponse,       // sent, but no usable response: silence, a close, a malformed reply,
                     // or a redirect chain too long
  kBodyBroken,       // the response began but broke off, stalled or was abandoned
  kRedirectRefused,  // the final response is a redirect that may not be followed (https to http)
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::kNotSent;
  // The final response's status line and header lines, each ending in CR LF, then the empty
  // line; empty when no response began. Interim (1xx) and followed redirect responses are dropped.
  std::string headerBlock;
  std::string body;  // the final response's body; what arrived before a break
  // The server's certificate was not trusted (another CA, a wrong host name, expired), so
  // nothing was sent; the outcome is then kNotSent (kNoResponse on a later redirect hop).
  bool certificateRefused = false;
  // Every cookie the handle knew at the end, as cookie-jar lines; empty when the cookie engine was off.
  std::vector<std::string> cookieJar;
};

class CurlTransfer {
 public:
  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(CurlTransfer&&) noexcept;
  CurlTransfer& operator=(CurlTransfer&&) noexcept;
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // Creates the handle with the fixed choices (HTTP/1.1, no signals, TLS verification, no
  // decompression, no proxy from the environment); false when the library is unusable.
  bool Open();
  // connectMs bounds name resolution, connection, proxy tunnel and TLS handshake (0 or less:
  // libcurl's own limit); once the request goes out, stallMs without a byte moving in either
  // direction ends the exchange within a twentieth of a second (0 or less: never).
  bool SetTimeouts(long connectMs, long stallMs);
  // url must be absolute http or https. body nullopt: none and no Content-Length; otherwise
  // sent with Content-Length (even when empty), whatever the method, HEAD included.
  bool SetTarget(const std::string& url, std::string_view method, std::optional<std::string_view> body);
  // hostPort empty: a direct connection, whatever the environment says. Secure URLs tunnel.
  bool SetProxy(std::string_view hostPort);
  // Basic credentials, sent with the first request.
  bool SetServerCredentials(std::string_view user, std::string_view password);
  bool SetProxyCredentials(std::string_view user, std::string_view password);
  // jar nullopt: no cookie engine, nothing stored or sent by the library. Otherwise the
  // engine starts with these cookie-jar lines and carries cookies along a redirect chain;
  // while it holds any, a Cookie line of the caller's joins its cookies in one Cookie line.
  bool SetCookieEngine(const std::optional<std::vector<std::string>>& jar);
  // follow: 301, 302, 303, 307 and 308 followed (at most 10); http may go on to https,
  // https never to http. After 303 every method but HEAD becomes GET without a body, after
  // 301 and 302 POST does too; every other method, and every method after 307 and 308,
  // goes again with its body. Authorization, Cookie and Host lines of the caller's and the
  // server credentials go only to the origin of the first URL.
  bool SetRedirects(bool follow);
  // The User-Agent line the library adds when the header lines carry none; empty: none.
  bool SetUserAgent(std::string_view agent);
  // The request's header lines, sent as given and in order. The library adds only Host,
  // Content-Length and the agent above; it never adds Accept, Expect or Content-Type.
  bool SetHeaderLines(const std::vector<std::string>& lines);
  // Polled while the exchange runs; true abandons it.
  void SetAbandon(std::function<bool()> abandon);

  // Runs the exchange; call once, after Open.
  TransferResult Perform();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// An absolute URL as libcurl will accept it: bytes that may not stand in a request line
// (controls, space, DEL, bytes of 0x80 and above) percent-encoded; everything else kept.
[[nodiscard]] std::string EscapeUrlBytes(std::string_view url);

// True when libcurl parses url as an http or https URL with a host.
[[nodiscard]] bool UrlUsable(const std::string& url);

}  // namespace lirato
