#include "net/http_request_winhttp.h"

#include <array>
#include <string>
#include <string_view>

#include "net/cookies.h"
#include "net/crack_url.h"
#include "net/curl_transfer.h"
#include "net/header_names.h"
#include "net/request_setup.h"
#include "net/response_headers.h"
#include "net/transport_state.h"
#include "text/code_page.h"
#include "text/message_queue.h"
#include "text/regex_object.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/split.h"

namespace lirato {
namespace {

constexpr int32_t kMethodPut = 3;
constexpr int32_t kDefaultTimeoutMs = 30000;
constexpr int32_t kCharsetWindow = 1024;
constexpr char kCharsetPattern[] = "<meta.+?charset=[^\\w]?([-\\w]+)";
constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

struct DefaultHeader {
  std::string_view search;  // looked for ignoring case, trailing space included
  std::string_view line;
  bool postOnly;
};
constexpr std::array<DefaultHeader, 6> kDefaultHeaders = {{
    {"User-Agent: ", "User-Agent: Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0)\r\n", false},
    {"Accept: ", "Accept: text/html, application/xhtml+xml, */*\r\n", false},
    {"Accept-Encoding: ", "Accept-Encoding: gbk, GB2312\r\n", false},
    {"Accept-Language: ", "Accept-Language: zh-cn\r\n", false},
    {"Content-Type:", "Content-Type: application/x-www-form-urlencoded\r\n", true},
    {"Cache-Control: ", "Cache-Control: no-cache\r\n", false},
}};

enum class Failure {
  kPlatform = 700,
  kUrl = 701,
  kSession = 702,
  kConnection = 703,
  kRequest = 704,
  kTimeouts = 705,
  kCredentials = 707,
  kCookies = 708,
  kRedirects = 709,
  kHeaders = 710,
  kSend = 711,
  kNoResponse = 712,
  kRead = 713,
};

Text FailureText(Failure failure) {
  switch (failure) {
    case Failure::kPlatform: return Gbk("700 当前系统不支持WinHttp服务!");
    case Failure::kUrl: return Gbk("701 解析URL地址失败!");
    case Failure::kSession: return Gbk("702 创建WinHttp会话失败!");
    case Failure::kConnection: return Gbk("703 创建WinHttp连接失败!");
    case Failure::kRequest: return Gbk("704 创建WinHttp请求失败!");
    case Failure::kTimeouts: return Gbk("705 设置超时时间失败!");
    case Failure::kCredentials: return Gbk("707 设置代理凭证失败!");
    case Failure::kCookies: return Gbk("708 禁止自动设置Cookies失败!");
    case Failure::kRedirects: return Gbk("709 重定向设置失败!");
    case Failure::kHeaders: return Gbk("710 设置协议头失败!");
    case Failure::kSend: return Gbk("711 发送请求失败!");
    case Failure::kNoResponse: return Gbk("712 服务器未响应!");
    case Failure::kRead: return Gbk("713 读取数据失败!");
  }
  return {};
}

[[nodiscard]] request::RequestHeaderLines BuildHeaderLines(const WinHttpCall& call, int32_t method) {
  request::RequestHeaderLines lines(call.extraHeaders.empty() ? Text() : call.extraHeaders + "\r\n");
  if (call.addDefaultHeaders) {
    for (const DefaultHeader& row : kDefaultHeaders) {
      if (row.postOnly && method != request::kMethodPost) continue;
      if (!lines.Contains(row.search)) lines.Append(row.line);
    }
  }
  if (call.normalizeHeaders) lines.Normalize();
  // The transport keeps connections alive by itself; a keep-alive line of the caller's is dropped.
  if (lines.Contains("Connection")) {
    const Text block = lines.Block();
    if (TextFind(block, "Connection") != -1 && GetHeaderValue(block, "Connection") == Text("keep-alive")) {
      lines = request::RequestHeaderLines(TextReplace(block, "Connection: keep-alive\r\n"));
    }
  }
  if (!lines.Contains("Cookie:") && !call.sendCookies.empty()) {
    lines.Append(request::Contains(call.sendCookies, "Cookie:") ? TextConcat({"\r\n", call.sendCookies, "\r\n"})
                                                               : TextConcat({"\r\nCookie: ", call.sendCookies, "\r\n"}));
  }
  return lines;
}

// The body as text; decoded again in the charset that a meta tag near the top declares,
// unless that is the local one or a charset the converter does not know.
[[nodiscard]] Text PageText(const Bytes& body, RegexObject& regex) {
  Text page = BytesToText(body);
  // A UTF-8 byte-order mark would pair its last byte with the "<" after it.
  std::string_view scanned = page.view();
  if (TextStartsWith(scanned, kUtf8ByteOrderMark)) scanned.remove_prefix(kUtf8ByteOrderMark.size());
  if (!regex.Create(kCharsetPattern, TextLeft(scanned, kCharsetWindow))) return page;
  const Text charset = regex.SubMatchText(1, 1);
  if (!charset.empty() && charset != Text("gbk") && charset != Text("gb2312")) {
    if (std::optional<Text> decoded = CharsetToAnsi(body, charset)) page = std::move(*decoded);
  }
  ProcessPendingEvents();
  return page;
}

// Status text, cookies, redirect target and page of a response whose header block arrived.
[[nodiscard]] Text HandleResponse(const TransferResult& result, WinHttpCall& call, RegexObject& regex) {
  // The block comes back as well-formed GBK text: a server's stray bytes become "?" and
  // can never pair with the CR LF after them.
  call.returnedHeaders = WellFormedAnsi(result.headerBlock);
  call.statusText = StatusTextOf(call.returnedHeaders);

  // Cookies are added to what the caller's variable already holds, as separate items.
  const Text received = CollectSetCookies(call.returnedHeaders);
  if (!received.empty()) {
    call.returnedCookies = call.returnedCookies.empty() ? received : TextConcat({call.returnedCookies, "; ", received});
  }
  if (std::optional<Text> location = LastLocation(call.returnedHeaders)) call.redirectTarget = std::move(*location);
  for (std::size_t line = 0, lines = TextSplit(call.returnedHeaders, "\r\n").size(); line < lines; ++line) {
    ProcessPendingEvents();
  }
  if (call.autoMergeCookies && !call.sendCookies.empty()) {
    call.returnedCookies = MergeCookies(&call.sendCookies, &call.returnedCookies);
  }

  call.responseBytes = Bytes(result.body);
  return PageText(call.responseBytes, regex);
}

}  // namespace

Text HttpRequestWinHttp(const Text& url, WinHttpCall& call) {
  RegexObject regex;  // lives for the whole call, as the response handling's matcher
  // Every stage ends by servicing the thread's queue, whether it succeeded or not.
  auto fail = [&call](Failure failure) {
    call.statusText = FailureText(failure);
    ProcessPendingEvents();
    return Text();
  };

  if (!TransportReady()) return fail(Failure::kPlatform);
  ProcessPendingEvents();

  const std::optional<UrlComponents> parts = CrackUrl(url);
  if (!parts) return fail(Failure::kUrl);
  const std::string target = request::TargetUrl(parts->secure, parts->host.view(), parts->port, ObjectName(*parts).view());
  if (!UrlUsable(target)) return fail(Failure::kUrl);
  ProcessPendingEvents();

  // Session: the library handle and the proxy.
  CurlTransfer transfer;
  if (!transfer.Open() || !transfer.SetProxy(request::ProxyFor(call.proxy, parts->secure))) return fail(Failure::kSession);
  ProcessPendingEvents();

  // One value for resolve, connect, send and receive.
  const double timeoutMs = call.timeoutSeconds < 1 ? kDefaultTimeoutMs : call.timeoutSeconds * 1000.0;
  if (!transfer.SetTimeouts(static_cast<long>(timeoutMs), static_cast<long>(timeoutMs))) {
    return fail(Failure::kTimeouts);
  }
  ProcessPendingEvents();

  // The connection is made when the request is sent; there is nothing to open before.
  ProcessPendingEvents();

  const int32_t method = request::ClampMethod(call.method);
  const Bytes body = !call.bodyBytes.empty() ? call.bodyBytes : TextToBytes(call.bodyText);
  std::optional<std::string_view> sentBody;
  if (!body.empty() || method == request::kMethodPost || method == kMethodPut) sentBody = body.view();
  if (!transfer.SetTarget(target, request::MethodText(method), sentBody)) return fail(Failure::kRequest);
  ProcessPendingEvents();

  // A pair with one half empty is ignored.
  if (!call.serverUser.empty() && !call.serverPassword.empty() &&
      !transfer.SetServerCredentials(call.serverUser, call.serverPassword)) {
    return fail(Failure::kCredentials);
  }
  if (!call.proxyUser.empty() && !call.proxyPassword.empty() &&
      !transfer.SetProxyCredentials(call.proxyUser, call.proxyPassword)) {
    return fail(Failure::kCredentials);
  }
  ProcessPendingEvents();

  // No cookies given: the library neither sends nor keeps any. Cookies given: cookies set
  // along a redirect chain are sent on in it, as automatic cookie handling does.
  const std::optional<std::vector<std::string>> cookieJar =
      call.sendCookies.empty() ? std::nullopt : std::optional<std::vector<std::string>>(std::vector<std::string>{});
  if (!transfer.SetCookieEngine(cookieJar)) return fail(Failure::kCookies);
  ProcessPendingEvents();

  if (!transfer.SetRedirects(!call.noRedirect)) return fail(Failure::kRedirects);
  ProcessPendingEvents();

  const std::optional<std::vector<std::string>> lines = BuildHeaderLines(call, method).WireLines();
  if (!lines || !transfer.SetHeaderLines(*lines)) return fail(Failure::kHeaders);
  ProcessPendingEvents();

  transfer.SetAbandon(call.abandon);
  const TransferResult result = transfer.Perform();
  call.certificateRefused = result.certificateRefused;
  switch (result.outcome) {
    case TransferOutcome::kUnusableUrl:
      return fail(Failure::kUrl);
    case TransferOutcome::kNotSent:
      return fail(Failure::kSend);
    case TransferOutcome::kNoResponse:
      return fail(Failure::kNoResponse);
    case TransferOutcome::kBodyBroken:  // what was read is still handled below
      call.statusText = FailureText(Failure::kRead);
      break;
    case TransferOutcome::kComplete:
    case TransferOutcome::kRedirectRefused:  // the redirect itself is the answer
      break;
  }
  ProcessPendingEvents();
  if (result.headerBlock.empty()) return {};
  Text page = HandleResponse(result, call, regex);
  // The status line must not hide that the body was cut short.
  if (result.outcome == TransferOutcome::kBodyBroken) call.statusText = FailureText(Failure::kRead);
  return page;
}

Text HttpRequestWinHttp(const Text& url, int32_t method) {
  WinHttpCall call;
  call.method = method;
  return HttpRequestWinHttp(url, call);
}

}  // namespace lirato
