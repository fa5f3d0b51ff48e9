#include "net/curl_transfer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

#include <curl/curl.h>

#include "net/transport_settings.h"
#include "net/transport_state.h"

namespace lirato {
namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

constexpr long kMaxRedirects = 10;

// What the callbacks see of one exchange.
struct Exchange {
  std::string headerBlock;
  std::string body;
  bool requestStarted = false;   // a connection stood and a request went out on it
  bool anyResponse = false;      // some response's header block arrived, redirects included
  bool blockComplete = false;    // the current block has reached its empty line
  bool finalHeaders = false;     // ... and it is not an interim 1xx response
  bool blockIsRedirect = false;  // the current block is a 3xx with a Location line
  bool followRedirects = false;
  long stallMs = 0;
  curl_off_t lastUploaded = 0;
  Clock::time_point lastActivity = Clock::now();
  std::function<bool()> abandon;

  void Touch() { lastActivity = Clock::now(); }
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    auto fold = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (fold(text[i]) != fold(prefix[i])) return false;
  }
  return true;
}

// Each response in a chain (interim 1xx, redirects) starts with its status line: the block
// and the body start over there, so the final response's remain. Trailers after the final
// block are not part of it.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  exchange.Touch();
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);

  if (StartsWith(line, "HTTP/")) {
    exchange.headerBlock.clear();
    exchange.body.clear();
    exchange.blockComplete = false;
    exchange.finalHeaders = false;
    exchange.blockIsRedirect = false;
  } else if (exchange.blockComplete) {
    return length;
  }
  exchange.headerBlock.append(line).append("\r\n");
  if (line.empty()) {
    exchange.blockComplete = true;
    exchange.anyResponse = true;
    exchange.finalHeaders = !(exchange.headerBlock.size() > 9 && exchange.headerBlock[9] == '1');
  } else if (exchange.headerBlock.size() > 9 && exchange.headerBlock[9] == '3' &&
             StartsWithIgnoreCase(line, "Location:")) {
    exchange.blockIsRedirect = true;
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
  // Either ends the transfer as aborted; the outcome then follows from the stage reached.
  if (exchange.abandon && exchange.abandon()) return 1;
  if (uploaded != exchange.lastUploaded) {
    exchange.lastUploaded = uploaded;
    exchange.Touch();
  }
  if (exchange.requestStarted && exchange.stallMs > 0 &&
      Clock::now() - exchange.lastActivity >= std::chrono::milliseconds(exchange.stallMs)) {
    return 1;
  }
  return 0;
}

// The single place where libcurl's result codes meet the outcomes the routines report.
TransferOutcome OutcomeOf(CURLcode code, const Exchange& exchange) {
  // A redirect that was to be followed is not the final response, whatever became of it.
  const bool pendingRedirect = exchange.followRedirects && exchange.blockIsRedirect;
  const bool responseIn = exchange.finalHeaders && !pendingRedirect;
  const bool sent = exchange.requestStarted || exchange.anyResponse;
  switch (code) {
    case CURLE_OK:
      return TransferOutcome::kComplete;
    case CURLE_URL_MALFORMAT:
      return TransferOutcome::kUnusableUrl;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // After a redirect response this is the redirect protocol filter at work; after a
      // request went out, a reply that is no HTTP/1.x at all.
      if (pendingRedirect && exchange.finalHeaders) return TransferOutcome::kRedirectRefused;
      return sent ? TransferOutcome::kNoResponse : TransferOutcome::kUnusableUrl;
    case CURLE_TOO_MANY_REDIRECTS:
      return TransferOutcome::kNoResponse;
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

bool IsBlankValue(std::string_view value) {
  return value.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

struct CurlTransfer::State {
  EasyHandle easy;
  Slist headerLines;
  std::array<char, CURL_ERROR_SIZE> errorBuffer{};
  bool cookieEngine = false;
  Exchange exchange;
};

CurlTransfer::CurlTransfer() : state_(std::make_unique<State>()) {}
CurlTransfer::~CurlTransfer() = default;
CurlTransfer::CurlTransfer(CurlTransfer&&) noexcept = default;
CurlTransfer& CurlTransfer::operator=(CurlTransfer&&) noexcept = default;

bool CurlTransfer::Open() {
  if (!state_ || !TransportReady()) return false;
  state_->easy.reset(curl_easy_init());
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  Exchange* exchange = &state_->exchange;
  const TransportSettings settings = CurrentTransportSettings();
  bool ok = curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state_->errorBuffer.data()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            // The status text is cut from an HTTP/1.1 status line.
            curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L) == CURLE_OK &&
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
  const bool secure = StartsWithIgnoreCase(url, "https:");
  const std::string methodText(method);
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https") == CURLE_OK;
  if (!ok) return false;
  if (methodText == "HEAD") return curl_easy_setopt(easy, CURLOPT_NOBODY, 1L) == CURLE_OK;
  if (body) {
    // The size first: COPYPOSTFIELDS copies that many bytes, zero bytes included. Never a
    // null pointer: libcurl would then read the body from its read callback (stdin).
    const char* bytes = body->empty() ? "" : body->data();
    ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, bytes) == CURLE_OK;
    if (ok && methodText != "POST") ok = curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodText.c_str()) == CURLE_OK;
    return ok;
  }
  if (methodText == "GET") return curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  return curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, methodText.c_str()) == CURLE_OK;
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
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  state_->exchange.followRedirects = follow;
  return curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK;
}

bool CurlTransfer::SetUserAgent(std::string_view agent) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  if (agent.empty()) return curl_easy_setopt(easy, CURLOPT_USERAGENT, nullptr) == CURLE_OK;
  const std::string text(agent);
  return curl_easy_setopt(easy, CURLOPT_USERAGENT, text.c_str()) == CURLE_OK;
}

bool CurlTransfer::SetHeaderLines(const std::vector<std::string>& lines) {
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return false;
  Slist list;
  for (const std::string& line : lines) {
    const std::size_t colon = line.find(':');
    // libcurl reads "Name:" with nothing after it as "do not send Name"; "Name;" sends it empty.
    if (colon != std::string::npos && IsBlankValue(std::string_view(line).substr(colon + 1))) {
      if (!Append(list, line.substr(0, colon) + ";")) return false;
    } else if (!Append(list, line)) {
      return false;
    }
  }
  // Lines libcurl would add by itself; a line of the caller's own with the name still wins.
  for (const char* removal : {"Accept:", "Expect:", "Content-Type:"}) {
    if (!Append(list, removal)) return false;
  }
  if (curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list.get()) != CURLE_OK) return false;
  state_->headerLines = std::move(list);
  return true;
}

void CurlTransfer::SetAbandon(std::function<bool()> abandon) { state_->exchange.abandon = std::move(abandon); }

TransferResult CurlTransfer::Perform() {
  TransferResult result;
  CURL* easy = state_->easy.get();
  if (easy == nullptr) return result;
  Exchange& exchange = state_->exchange;
  const CURLcode code = curl_easy_perform(easy);
  result.outcome = OutcomeOf(code, exchange);
  // A block cut off before its empty line is no response header block.
  if (exchange.blockComplete) result.headerBlock = std::move(exchange.headerBlock);
  result.body = std::move(exchange.body);
  if (state_->cookieEngine) result.cookieJar = ReadCookieJar(easy);
  return result;
}

std::optional<std::vector<std::string>> RequestHeaderLines(std::string_view block) {
  std::vector<std::string> lines;
  while (!block.empty()) {
    const std::size_t end = block.find("\r\n");
    std::string_view line = block.substr(0, end);
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    if (line.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
    lines.emplace_back(line);
  }
  return lines;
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
  CURLU* parsed = curl_url();
  if (parsed == nullptr) return false;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> owner(parsed, &curl_url_cleanup);
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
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
