/*
 * Splits a URL into host, port and request target and picks a request's agent from its header
 * block; UrlPort and UrlPath start from UrlHost, and the arithmetic reads TextFind positions as
 * 1-based, -1 for none.
 */
#include "net/wininet_url.h"

#include "net/request_setup.h"
#include "text/case_fold.h"
#include "text/number_text.h"
#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"

namespace lirato {
namespace {

constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

}  // namespace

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
    // With 1-based positions, the colon in "example.com:81" is at 12, so the 11 bytes before it
    // stay.
    if (colon != -1) host = TextLeft(host, colon - 1);
  }
  return host;
}

int32_t UrlPort(const Text& url) {
  const Text hostPort = UrlHost(url, true);
  const int32_t colon = TextFindLast(hostPort, ":");
  // In "example.com:81", length 14 less colon 12 leaves the last 2 bytes, "81".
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
  if (!request::Contains(headers, "User-Agent:")) return kDefaultAgent;
  // The appended CR LF ends a User-Agent line that closes the block without one; an empty value
  // falls back to the text after the block's first colon.
  const Text agent = TextTrim(TextBetween(headers + "\r\n", "User-Agent:", "\r\n"));
  return agent.empty() ? HeaderValueAfterColon(headers) : agent;
}

}  // namespace lirato
