#include "net/http_request_wininet.h"

#include <string>
#include <string_view>

#include "net/cookie_store.h"
#include "net/cookies.h"
#include "net/curl_transfer.h"
#include "net/request_setup.h"
#include "net/response_headers.h"
#include "net/transport_settings.h"
#include "net/wininet_url.h"
#include "text/case_fold.h"
#include "text/code_page.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"

namespace lirato {
namespace {

// The returned header block holds at most this many bytes less one, as it always has.
constexpr std::size_t kHeaderBufferSize = 5000;

[[nodiscard]] bool IsSecureUrl(const Text& url) { return TextToLower(TextLeft(url, 8)) == Text("https://"); }

// The default lines, each added only when the block holds no line of that name.
void CompleteHeaders(request::RequestHeaderLines& lines, const Text& url, int32_t method) {
  if (lines.empty()) lines = request::RequestHeaderLines("Accept: */*");
  if (!lines.Contains("Accept:")) lines.Append("\r\nAccept: */*");
  if (!lines.Contains("Referer:")) lines.Append(TextConcat({"\r\nReferer: ", url}));
  if (!lines.Contains("Accept-Language:")) lines.Append("\r\nAccept-Language: zh-cn");
  if (method == request::kMethodPost && !lines.Contains("Content-Type:")) {
    lines.Append("\r\nContent-Type: application/x-www-form-urlencoded");
  }
}

// The cookie line goes after normalisation and is not normalised itself. Only the cookie
// text decides whether it already carries its "Cookie:" name; a Cookie line of the block
// itself stays as it is.
void AddCookieLine(request::RequestHeaderLines& lines, const Text& cookies) {
  lines.Append(TextFind(cookies, "Cookie:") != -1 ? TextConcat({"\r\n", cookies}) : TextConcat({"\r\nCookie: ", cookies}));
}

// The returned header block: the response's block when it has fewer than 5000 bytes; a
// longer one is cut after its last whole line that fits, so no line (and no cookie) is
// ever kept in part. Without a response, 5000 spaces.
[[nodiscard]] Text ReturnedHeaderBlock(const Text& block) {
  constexpr std::size_t kRoom = kHeaderBufferSize - 1;
  if (block.empty()) return BlankText(static_cast<int32_t>(kHeaderBufferSize));
  if (block.size() <= kRoom) return block;
  const std::size_t lastEnd = block.str().rfind("\r\n", kRoom - 2);
  if (lastEnd == std::string::npos) return BlankText(static_cast<int32_t>(kHeaderBufferSize));
  return Text(block.str().substr(0, lastEnd + 2));
}

}  // namespace

Bytes HttpRequestWinInet(const Text& url, WinInetCall& call) {
  const int32_t method = request::ClampMethod(call.method);
  const bool secure = IsSecureUrl(url);
  const Text agent = WinInetUserAgent(call.headers);
  const TransportSettings settings = CurrentTransportSettings();

  // The agent, the proxy, and the time-outs of the build's transport settings.
  CurlTransfer transfer;
  if (!transfer.Open()) return {};
  if (!transfer.SetProxy(request::ProxyFor(call.proxy, secure)) || !transfer.SetUserAgent(agent) ||
      !transfer.SetTimeouts(settings.wininetConnectTimeoutSeconds * 1000, settings.wininetStallSeconds * 1000)) {
    return {};
  }

  // Connection: a port of 0 means the scheme's default.
  const Text host = UrlHost(url, false);
  int32_t port = UrlPort(url);
  if (port == 0) port = secure ? 443 : 80;
  if (host.empty() || port < 0 || port > 65535) return {};

  // Request: cookies (the process store unless the call gives its own), redirects, target.
  const std::string target = request::TargetUrl(secure, host.view(), port, UrlPath(url).view());
  std::optional<std::vector<std::string>> loadedCookies;
  if (!call.cookies) loadedCookies = ProcessCookieSnapshot();
  if (!UrlUsable(target) || !transfer.SetRedirects(!call.noRedirect) || !transfer.SetCookieEngine(loadedCookies)) {
    return {};
  }
  transfer.SetAbandon(call.abandon);

  // The caller's variable receives the block as it is sent.
  request::RequestHeaderLines lines(call.headers);
  if (call.completeHeaders) CompleteHeaders(lines, url, method);
  if (call.normalizeHeaders) lines.Normalize();
  if (call.cookies && !call.cookies->empty()) AddCookieLine(lines, *call.cookies);
  call.headers = lines.Block();

  std::optional<std::string_view> body;
  if (method != request::kMethodGet) {
    if (call.postBytes.empty()) call.postBytes = TextToBytes(call.postText);
    body = call.postBytes.view();
  }

  // Send and read. A refused step here is a failed send: no response, but the rest runs.
  TransferResult result;
  const auto wireLines = lines.WireLines();
  const bool ready = wireLines && transfer.SetTarget(target, request::MethodText(method), body) &&
                     transfer.SetHeaderLines(*wireLines);
  if (ready) {
    result = transfer.Perform();
    if (loadedCookies) UpdateProcessCookies(*loadedCookies, result.cookieJar);
  }
  Bytes reply;
  if (ready && result.outcome == TransferOutcome::kComplete) reply = Bytes(std::move(result.body));
  // A server's stray bytes must not pair with a line end when the block is read as GBK.
  call.returnedHeaders = ReturnedHeaderBlock(WellFormedAnsi(result.headerBlock));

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

}  // namespace lirato
