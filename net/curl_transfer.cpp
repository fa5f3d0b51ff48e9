#include "net/curl_transfer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include <curl/curl.h>

#include "net/transport_settings.h"
#include "net/transport_state.h"
#include "text/search.h"
#include "text/slice.h"

namespace lirato {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using ParsedUrl = std::unique_ptr<CURLU, UrlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

constexpr int kMaxRedirects = 10;
// How long the transfer loop waits for the socket before it looks at the clock again:
// the silence limit and abandonment are noticed within this.
constexpr int kPollMs = 50;

// What the callbacks see of one exchange, redirects included.
struct Exchange {
  std::string headerBlock;
  std::string body;
  bool requestStarted = false;   // a connection stood and a request went out on it
  bool anyResponse = false;      // some response's header block arrived, redirects included
  bool blockComplete = false;    // the current block has reached its empty line
  bool finalHeaders = false;     // ... and it is not an interim 1xx response
  // A HEAD that carries a body: libcurl is told it is a request with a body, so the
  // exchange ends here at the final response's empty line, as no body follows it.
  bool headWithBody = false;
  bool headAnswered = false;
  long stallMs = 0;
  curl_off_t lastUploaded = 0;
  Clock::time_point lastActivity = Clock::now();
  std::function<bool()> abandon;

  void Touch() { lastActivity = Clock::now(); }
  // Abandoned, or silent in both directions for the limit once the request went out.
  [[nodiscard]] bool ShouldStop() const {
    if (abandon && abandon()) return true;
    return requestStarted && stallMs > 0 && Clock::now() - lastActivity >= std::chrono::milliseconds(stallMs);
  }
};

// Each response in a chain (interim 1xx, redirects) starts with its status line: the block
// and the body start over there, so the final response's remain. Trailers after the final
// block are not part of it.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange.Touch();
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (TextStartsWith(line, "HTTP/")) {
    exchange.headerBlock.clear();
    exchange.body.clear();
    exchange.blockComplete = false;
    exchange.finalHeaders = false;
  } else if (exchange.blockComplete) {
    return length;
  }
  exchange.headerBlock.append(line).append("\r\n");
  if (line.empty()) {
    exchange.blockComplete = true;
    exchange.anyResponse = true;
    exchange.finalHeaders = !(exchange.headerBlock.size() > 9 && exchange.headerBlock[9] == '1');
    if (exchange.finalHeaders && exchange.headWithBody) {
      exchange.headAnswered = true;
      return 0;  // stops the transfer; RunOnce counts it as complete
    }
  }
  return length;
}

size_t OnBodyBytes(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.Touch();
  exchange.body.append(data, size * count);
  return size * count;
}

int OnRequestReady(void* user, char*, char*, int, int) {
  auto& exchange = *static_cast<Exchange*>(user);
  exchange.requestStarted = true;
  exchange.Touch();
  return CURL_PREREQFUNC_OK;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  auto& exchange = *static_cast<Exchange*>(user);
  // Stopping ends the transfer as aborted; the outcome then follows from the stage reached.
  if (uploaded != exchange.lastUploaded) {
    exchange.lastUploaded = uploaded;
    exchange.Touch();
  }
  return exchange.ShouldStop() ? 1 : 0;
}

// The single place where libcurl's result codes meet the outcomes the routines report.
TransferOutcome OutcomeOf(CURLcode code, const Exchange& exchange) {
  const bool responseIn = exchange.finalHeaders;
  const bool sent = exchange.requestStarted || exchange.anyResponse;
  switch (code) {
    case CURLE_OK:
      return TransferOutcome::kComplete;
    case CURLE_URL_MALFORMAT:
      return TransferOutcome::kUnusableUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // After a request went out: a reply that is no HTTP/1.x at all.
      return sent ? TransferOutcome::kNoResponse : TransferOutcome::kUnusableUrl;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_PROXY:
      // Only a later hop of a redirect chain can fail here after a response.
      return exchange.anyResponse ? TransferOutcome::kNoResponse : TransferOutcome::kNotSent;
    case CURLE_SEND_ERROR:
      if (responseIn) return TransferOutcome::kBodyBroken;
      return exchange.anyResponse ? TransferOutcome::kNoResponse : TransferOutcome::kNotSent;
    default:
      // Time-outs, stalls, abandonment, closes and receive errors: by the stage reached.
      if (responseIn) return TransferOutcome::kBodyBroken;
      return sent ? TransferOutcome::kNoResponse : TransferOutcome::kNotSent;
  }
}

// The codes by which libcurl says it did not trust the peer's certificate, as opposed to
// a handshake that failed for other reasons.
bool CertificateRefused(CURLcode code) {
  switch (code) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      return true;
    default:
      return false;
  }
}

std::vector<std::string> ReadCookieJar(CURL* easy) {
  std::vector<std::string> jar;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return jar;
  Slist owned(list);
  for (curl_slist* item = list; item != nullptr; item = item->next) jar.emplace_back(item->data);
  return jar;
}

bool Append(Slist& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// text without the spaces and tabs around it, as header values are read.
std::string_view TrimWhiteSpace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The name of a header line, before its colon.
std::string_view LineName(std::string_view line) { return line.substr(0, line.find(':')); }

// "scheme://host:port" of an absolute URL, the port written out; empty when it does not parse.
std::string OriginOf(const std::string& url) {
  ParsedUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string origin;
  for (const CURLUPart part : {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT}) {
    char* value = nullptr;
    if (curl_url_get(parsed.get(), part, &value, part == CURLUPART_PORT ? CURLU_DEFAULT_PORT : 0) != CURLUE_OK) {
      return {};
    }
    origin.append(value).append(part == CURLUPART_SCHEME ? "://" : part == CURLUPART_HOST ? ":" : "");
    curl_free(value);
  }
  return origin;
}

// The absolute URL the first Location line of a response block leads to from url;
// empty when there is none or it does not resolve.
std::string RedirectTarget(const std::string& url, std::string_view block) {
  std::string_view location;
  bool found = false;
  for (std::size_t at = 0; !found && at < block.size();) {
    const std::size_t end = block.find("\r\n", at);
    const std::string_view line = block.substr(at, end == std::string_view::npos ? end : end - at);
    at = end == std::string_view::npos ? block.size() : end + 2;
    if (TextStartsWith(line, "Location:", true)) {
      location = line.substr(9);
      found = true;
    }
  }
  location = TrimWhiteSpace(location);
  if (location.empty()) return {};
  ParsedUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
      curl_url_set(parsed.get(), CURLUPART_URL, EscapeUrlBytes(location).c_str(), 0) != CURLUE_OK) {
    return {};
  }
  char* resolved = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) return {};
  std::string target(resolved);
  curl_free(resolved);
  return target;
}

// The redirects followed; the other 3xx answers are final.
bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

struct CurlTransfer::State {
  EasyHandle easy;
  MultiHandle multi;
  Slist headerList;  // what the handle sends for the current hop
  Exchange exchange;
  // The request as configured, replayed or changed hop by hop along a redirect chain.
  std::string url;
  std::string method;
  std::optional<std::string> body;
  std::vector<std::string> headerLines;
  bool followRedirects = false;
  bool cookieEngine = false;
  bool serverCredentials = false;

  bool ApplyRequest();
  bool ApplyHeaders(bool sameOrigin);
  CURLcode RunOnce();
};

// The handle's method and body for the current hop. A HEAD carries its body like any
// other method; no response body is read after it.
bool CurlTransfer::State::ApplyRequest() {
  CURL* handle = easy.get();
  // Back to a plain GET first: nothing of the previous hop's request stays.
  bool ok = curl_easy_setopt(handle, CURLOPT_NOBODY, 0L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, nullptr) == CURLE_OK;
  if (!ok) return false;
  exchange.headWithBody = method == "HEAD" && body.has_value();
  if (method == "HEAD" && !body && curl_easy_setopt(handle, CURLOPT_NOBODY, 1L) != CURLE_OK) return false;
  if (body) {
    // The size first: COPYPOSTFIELDS copies that many bytes, zero bytes included. Never a
    // null pointer: libcurl would then read the body from its read callback (stdin).
    const char* bytes = body->empty() ? "" : body->data();
    ok = curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) == CURLE_OK &&
         curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, bytes) == CURLE_OK;
    if (!ok) return false;
    return method == "POST" || curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
  }
  if (method == "GET" || method == "HEAD") return true;
  return curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method.c_str()) == CURLE_OK;
}

// The header lines for the current hop. Credentials and cookies of the caller's go only
// to the origin the request was made to. While the cookie engine holds cookies, the
// caller's Cookie lines join the engine's in the one Cookie line libcurl writes.
bool CurlTransfer::State::ApplyHeaders(bool sameOrigin) {
  CURL* handle = easy.get();
  std::string cookie;
  bool mergeCookies = false;
  if (cookieEngine) {
    curl_slist* jar = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &jar) == CURLE_OK) {
      mergeCookies = jar != nullptr;
      Slist owned(jar);
    }
  }
  Slist list;
  for (const std::string& line : headerLines) {
    const std::string_view name = LineName(line);
    const bool credential = TextEqualsIgnoreCase(name, "Authorization") || TextEqualsIgnoreCase(name, "Cookie");
    if (!sameOrigin && (credential || TextEqualsIgnoreCase(name, "Host"))) continue;
    if (mergeCookies && TextEqualsIgnoreCase(name, "Cookie")) {
      const std::string_view value = TrimWhiteSpace(std::string_view(line).substr(name.size() + 1));
      if (!value.empty()) cookie.append(cookie.empty() ? "" : "; ").append(value);
      continue;
    }
    // libcurl reads "Name:" with nothing after it as "do not send Name"; "Name;" sends it empty.
    const bool blank = TrimWhiteSpace(std::string_view(line).substr(name.size() + 1)).empty();
    const bool ok = blank ? Append(list, std::string(name) + ";") : Append(list, line);
    if (!ok) return false;
  }
  // Lines libcurl would add by itself; a line of the caller's own with the name still wins.
  for (const char* removal : {"Accept:", "Expect:", "Content-Type:"}) {
    if (!Append(list, removal)) return false;
  }
  if (curl_easy_setopt(handle, CURLOPT_HTTPHEADER, list.get()) != CURLE_OK ||
      curl_easy_setopt(handle, CURLOPT_COOKIE, cookie.empty() ? nullptr : cookie.c_str()) != CURLE_OK) {
    return false;
  }
  headerList = std::move(list);
  if (serverCredentials && !sameOrigin) {
    return curl_easy_setopt(handle, CURLOPT_USERNAME, nullptr) == CURLE_OK &&
           curl_easy_setopt(handle, CURLOPT_PASSWORD, nullptr) == CURLE_OK;
  }
  return true;
}

// One request and its response, driven through the multi interface so that the clock is
// looked at every few milliseconds, busy or idle.
CURLcode CurlTransfer::State::RunOnce() {
  CURLM* m = multi.get();
  if (curl_multi_add_handle(m, easy.get()) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode code = CURLE_OK;
  exchange.headAnswered = false;
  for (;;) {
    int running = 0;
    if (curl_multi_perform(m, &running) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
    if (running == 0) {
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(m, &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy.get()) code = message->data.result;
      }
      break;
    }
    if (exchange.ShouldStop()) {
      code = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    if (curl_multi_poll(m, nullptr, 0, kPollMs, nullptr) != CURLM_OK) {
      code = CURLE_FAILED_INIT;
      break;
    }
  }
  curl_multi_remove_handle(m, easy.get());
  if (code == CURLE_WRITE_ERROR && exchange.headAnswered) code = CURLE_OK;
  return code;
}

CurlTransfer::CurlTransfer() : state_(std::make_unique<State>()) {}
CurlTransfer::~CurlTransfer() = default;
CurlTransfer::CurlTransfer(CurlTransfer&&) noexcept = default;
CurlTransfer& CurlTransfer::operator=(CurlTransfer&&) noexcept = default;

bool CurlTransfer::Open() {
  if (!state_ || !TransportReady()) return false;
  state_->multi.reset(curl_multi_init());
  state_->easy.reset(curl_easy_init());
  CURL* easy = state_->easy.get();
  if (easy == nullptr || state_->multi == nullptr) return false;
  Exchange* exchange = &state_->exchange;
  const TransportSettings settings = CurrentTransportSettings();
  bool ok = curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            // The status text is cut from an HTTP/1.1 status line.
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
            // Redirects are followed here, hop by hop, not by libcurl.
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            // An empty proxy is a direct connection, never one taken from the environment.
            curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyBytes) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, OnRequestReady) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PREREQDATA, exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_XFERINFODATA, exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  if (ok && !settings.caFile.empty()) {
    // The named file replaces the system store rather than adding to it.
    ok = curl_easy_setopt(easy, CURLOPT_CAINFO, settings.caFile.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
  if (!ok) state_->easy.reset();
  return ok;
}

bool CurlTransfer::SetTimeouts(long connectMs, long stallMs) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  state_->exchange.stallMs = stallMs;
  // 0 leaves libcurl's own limit for reaching the server.
  return curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, std::max(connectMs, 0L)) == CURLE_OK;
}

bool CurlTransfer::SetTarget(const std::string& url, std::string_view method,
                             std::optional<std::string_view> body) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr || !UrlUsable(url)) return false;
  if (curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) != CURLE_OK) return false;
  state_->url = url;
  state_->method = std::string(method);
  state_->body = body ? std::optional<std::string>(std::string(*body)) : std::nullopt;
  return state_->ApplyRequest();
}

bool CurlTransfer::SetProxy(std::string_view hostPort) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  if (hostPort.empty()) return curl_easy_setopt(easy, CURLOPT_PROXY, "") == CURLE_OK;
  const std::string proxy = "http://" + std::string(hostPort);
  return curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP)) == CURLE_OK &&
         // Every host goes through it: no exceptions from a no_proxy variable.
         curl_easy_setopt(easy, CURLOPT_NOPROXY, "") == CURLE_OK &&
         // A proxy named without a port is taken at 80, not at libcurl's 1080.
         curl_easy_setopt(easy, CURLOPT_PROXYPORT, 80L) == CURLE_OK;
}

bool CurlTransfer::SetServerCredentials(std::string_view user, std::string_view password) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  const std::string u(user), p(password);
  state_->serverCredentials = true;
  return curl_easy_setopt(easy, CURLOPT_USERNAME, u.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PASSWORD, p.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK;
}

bool CurlTransfer::SetProxyCredentials(std::string_view user, std::string_view password) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  const std::string u(user), p(password);
  return curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, u.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, p.c_str()) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC)) == CURLE_OK;
}

bool CurlTransfer::SetCookieEngine(const std::optional<std::vector<std::string>>& jar) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  state_->cookieEngine = jar.has_value();
  if (!jar) return true;  // a fresh handle has no engine
  if (curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") != CURLE_OK) return false;
  for (const std::string& line : *jar) {
    if (curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str()) != CURLE_OK) return false;
  }
  return true;
}

bool CurlTransfer::SetRedirects(bool follow) {
  if (state_->easy == nullptr) return false;
  state_->followRedirects = follow;
  return true;
}

bool CurlTransfer::SetUserAgent(std::string_view agent) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  if (agent.empty()) return curl_easy_setopt(easy, CURLOPT_USERAGENT, nullptr) == CURLE_OK;
  const std::string text(agent);
  return curl_easy_setopt(easy, CURLOPT_USERAGENT, text.c_str()) == CURLE_OK;
}

bool CurlTransfer::SetHeaderLines(const std::vector<std::string>& lines) {
  if (state_->easy == nullptr) return false;
  state_->headerLines = lines;
  return state_->ApplyHeaders(true);
}

void CurlTransfer::SetAbandon(std::function<bool()> abandon) { state_->exchange.abandon = std::move(abandon); }

TransferResult CurlTransfer::Perform() {
  TransferResult result;
  State& state = *state_;
  CURL* easy = state.easy.get();
  if (easy == nullptr) return result;
  Exchange& exchange = state.exchange;
  const std::string origin = OriginOf(state.url);
  std::string redirectBlock;  // the last redirect followed, should the next hop bring nothing
  CURLcode code = CURLE_OK;
  for (int hop = 0;; ++hop) {
    code = state.RunOnce();
    result.outcome = OutcomeOf(code, exchange);
    result.certificateRefused = CertificateRefused(code);
    long status = 0;
    if (code != CURLE_OK || !state.followRedirects ||
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || !IsFollowedRedirect(status)) {
      break;
    }
    const std::string target = RedirectTarget(state.url, exchange.headerBlock);
    if (target.empty()) break;
    // https never goes on to http; nor does anything but http and https follow.
    const bool secure = TextStartsWith(state.url, "https:", true);
    const bool allowed = TextStartsWith(target, "https:", true) || (!secure && TextStartsWith(target, "http:", true));
    if (!allowed) {
      result.outcome = TransferOutcome::kRedirectRefused;
      break;
    }
    if (hop == kMaxRedirects) {
      result.outcome = TransferOutcome::kNoResponse;
      break;
    }
    redirectBlock = exchange.headerBlock;
    exchange.headerBlock.clear();
    exchange.body.clear();
    exchange.blockComplete = false;
    exchange.finalHeaders = false;
    // RFC 9110, section 15.4: after 303 every method but HEAD becomes GET without a body,
    // after 301 and 302 POST does too; everything else keeps its method and body.
    if ((status == 303 && state.method != "HEAD") || ((status == 301 || status == 302) && state.method == "POST")) {
      state.method = "GET";
      state.body.reset();
    }
    state.url = target;
    if (curl_easy_setopt(easy, CURLOPT_URL, target.c_str()) != CURLE_OK || !state.ApplyRequest() ||
        !state.ApplyHeaders(OriginOf(target) == origin)) {
      result.outcome = TransferOutcome::kNoResponse;
      break;
    }
  }
  // A block cut off before its empty line is no response header block.
  if (exchange.blockComplete) {
    result.headerBlock = std::move(exchange.headerBlock);
  } else {
    result.headerBlock = std::move(redirectBlock);
  }
  result.body = std::move(exchange.body);
  if (state.cookieEngine) result.cookieJar = ReadCookieJar(easy);
  return result;
}

std::string EscapeUrlBytes(std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0x0F];
    } else {
      escaped += c;
    }
  }
  return escaped;
}

bool UrlUsable(const std::string& url) {
  const ParsedUrl owner(curl_url());
  CURLU* parsed = owner.get();
  if (parsed == nullptr || curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
  char* scheme = nullptr;
  if (curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) return false;
  const std::string schemeText(scheme);
  curl_free(scheme);
  char* host = nullptr;
  if (curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  const bool hasHost = host != nullptr && host[0] != '\0';
  curl_free(host);
  return hasHost && (schemeText == "http" || schemeText == "https");
}

}  // namespace lirato
