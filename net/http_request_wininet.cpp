#include "net/http_request_wininet.h"

#include <array>
#include <string>
#include <string_view>

#include "net/cookie_store.h"
#include "net/cookies.h"
#include "net/curl_transfer.h"
#include "net/header_names.h"
#include "net/proxy_list.h"
#include "net/response_headers.h"
#include "net/transport_settings.h"
#include "text/case_fold.h"
#include "text/code_page.h"
#include "text/number_text.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"

namespace lirato {
namespace {

constexpr std::array<std::string_view, 8> kMethodTexts = {"GET",     "POST",   "HEAD",  "PUT",
                                                          "OPTIONS", "DELETE", "TRACE", "CONNECT"};
constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// The platform writes the raw headers and a zero terminator into a buffer of this size.
constexpr int32_t kHeaderBufferSize = 5000;
constexpr int32_t kMethodPost = 1;

[[nodiscard]] bool IsSecureUrl(const Text& url) { return TextToLower(TextLeft(url, 8)) == Text("https://"); }

[[nodiscard]] bool Contains(const Text& block, std::string_view name) { return TextFind(block, name, 1, true) != -1; }

// The default lines, each added only when the block has no line of that name.
[[nodiscard]] Text CompleteHeaders(Text block, const Text& url, int32_t method) {
  if (block.empty()) block = "Accept: */*";
  if (!Contains(block, "Accept:")) block += "\r\nAccept: */*";
  if (!Contains(block, "Referer:")) block = TextConcat({block, "\r\nReferer: ", url});
  if (!Contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (method == kMethodPost && !Contains(block, "Content-Type:")) {
    block += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  return block;
}

// The cookie line goes after normalisation and is not normalised itself. Only the cookie
// text decides whether it already carries its "Cookie:" name; a Cookie line of the block
// itself stays as it is.
[[nodiscard]] Text AddCookieLine(const Text& block, const Text& cookies) {
  if (TextFind(cookies, "Cookie:") != -1) return TextConcat({block, "\r\n", cookies});
  return TextConcat({block, "\r\nCookie: ", cookies});
}

// What the 5000-byte header buffer reads as text once the platform has filled it: the block
// when it fits beside the terminator; a longer block is cut after its last whole line that
// fits, so no line (and no cookie) is ever kept in part; no response leaves it blank.
[[nodiscard]] Text HeaderBufferText(const std::string& block) {
  constexpr std::size_t kRoom = kHeaderBufferSize - 1;
  if (block.empty()) return BlankText(kHeaderBufferSize);
  if (block.size() <= kRoom) return Text(block);
  const std::size_t lastEnd = block.rfind("\r\n", kRoom - 2);
  if (lastEnd == std::string::npos) return BlankText(kHeaderBufferSize);
  return Text(block.substr(0, lastEnd + 2));
}

}  // namespace

Bytes HttpRequestWinInet(const Text& url, WinInetCall& call) {
  const int32_t method = (call.method < 0 || call.method > 7) ? 0 : call.method;
  const bool secure = IsSecureUrl(url);
  const Text agent = WinInetUserAgent(call.headers);
  const TransportSettings settings = CurrentTransportSettings();

  // Internet handle: the agent, the proxy, and the time-outs that stand in for the platform's.
  CurlTransfer transfer;
  if (!transfer.Open()) return {};
  const Text platformProxy = call.proxy.empty() ? Text() : secure ? call.proxy : Text("http=") + call.proxy;
  if (!transfer.SetProxy(ProxyForUrl(platformProxy, secure)) || !transfer.SetUserAgent(agent) ||
      !transfer.SetTimeouts(settings.wininetConnectTimeoutSeconds * 1000, settings.wininetStallSeconds * 1000)) {
    return {};
  }

  // Connection: a port of 0 means the service's default.
  const Text host = UrlHost(url, false);
  int32_t port = UrlPort(url);
  if (port == 0) port = secure ? 443 : 80;
  if (host.empty() || port < 0 || port > 65535) return {};

  // Request: the flags' counterparts (cookies, redirects, secure connection).
  const std::string target = EscapeUrlBytes(std::string(secure ? "https://" : "http://") + host.str() + ":" +
                                            std::to_string(port) + UrlPath(url).str());
  std::optional<std::vector<std::string>> loadedCookies;
  if (!call.cookies) loadedCookies = ProcessCookieSnapshot();
  if (!UrlUsable(target) || !transfer.SetRedirects(!call.noRedirect) || !transfer.SetCookieEngine(loadedCookies)) {
    return {};
  }
  transfer.SetAbandon(call.abandon);

  // From here on the caller's variable is the block being built.
  if (call.completeHeaders) call.headers = CompleteHeaders(call.headers, url, method);
  if (call.normalizeHeaders) call.headers = NormalizeHeaderNames(call.headers);
  if (call.cookies && !call.cookies->empty()) call.headers = AddCookieLine(call.headers, *call.cookies);

  std::optional<std::string_view> body;
  if (method != 0) {
    if (call.postBytes.empty()) call.postBytes = TextToBytes(call.postText);
    body = call.postBytes.view();
  }

  // Send and read. A refused step here is a failed send: no response, but the rest runs.
  TransferResult result;
  const auto lines = RequestHeaderLines(call.headers);
  const bool ready = lines && transfer.SetTarget(target, kMethodTexts[method], body) && transfer.SetHeaderLines(*lines);
  if (ready) {
    result = transfer.Perform();
    if (loadedCookies) UpdateProcessCookies(*loadedCookies, result.cookieJar);
  }
  Bytes reply;
  if (ready && result.outcome == TransferOutcome::kComplete) reply = Bytes(std::move(result.body));
  // A server's stray bytes must not pair with a line end when the block is read as GBK.
  call.returnedHeaders = HeaderBufferText(WellFormedAnsi(result.headerBlock).str());

  call.returnedCookies = CollectSetCookies(call.returnedHeaders);
  if (call.mergeCookies && call.cookies) call.returnedCookies = MergeCookies(&*call.cookies, &call.returnedCookies);
  return reply;
}

Bytes HttpRequestWinInet(const Text& url, int32_t method, const Text& postText) {
  WinInetCall call;
  call.method = method;
  call.postText = postText;
  return HttpRequestWinInet(url, call);
}

Text UrlHost(const Text& url, bool keepPort) {
  Text lower = TextToLower(url);
  if (TextRight(lower, 1) != Text("/")) lower += "/";
  Text host;
  if (TextLeft(lower, 8) == Text("https://")) {
    host = TextBetween(lower, "https://", "/");
  } else {
    if (TextFind(lower, "http://") == -1) lower = Text("http://") + lower;
    host = TextBetween(lower, "http://", "/");
  }
  if (!keepPort) {
    const int32_t colon = TextFind(host, ":");
    if (colon != -1) host = TextLeft(host, colon - 1);
  }
  return host;
}

int32_t UrlPort(const Text& url) {
  const Text hostPort = UrlHost(url, true);
  const int32_t colon = TextFindLast(hostPort, ":");
  if (colon != -1) return TextToInt(TextRight(hostPort, hostPort.length() - colon));
  return TextLeft(TextToLower(url), 5) == Text("https") ? 443 : 80;
}

Text UrlPath(const Text& url) {
  // The host is looked for after a leading scheme: a host such as "h" or "p" would
  // otherwise be found inside "http://" itself.
  const Text lower = TextToLower(url);
  int32_t from = 1;
  if (TextLeft(lower, 8) == Text("https://")) {
    from = 9;
  } else if (TextLeft(lower, 7) == Text("http://")) {
    from = 8;
  }
  const int32_t hostAt = TextFind(url, UrlHost(url, false), from, true);
  const int32_t slash = TextFind(url, "/", hostAt == -1 ? from : hostAt, true);
  if (slash == -1) return "/";
  return TextRight(url, url.length() - slash + 1);
}

Text HeaderValueAfterColon(const Text& text) {
  const int32_t colon = TextFind(text, ":");
  if (colon == -1) return {};
  return TextTrim(TextRight(text, text.length() - colon));
}

Text WinInetUserAgent(const Text& headers) {
  if (!Contains(headers, "User-Agent:")) return kDefaultAgent;
  const Text agent = TextTrim(TextBetween(headers + "\r\n", "User-Agent:", "\r\n"));
  return agent.empty() ? HeaderValueAfterColon(headers) : agent;
}

}  // namespace lirato
