/*
 * Turns a call's parameters into what the transfer is given: the method text, the proxy, the
 * escaped absolute URL and the header lines. RequestHeaderLines always holds at least one piece.
 * Append extends the last piece and starts a new one at each CR LF, so Block can join the pieces
 * back together. Normalize rebuilds the pieces, and WireLines checks them before they reach the
 * library.
 */
#include "net/request_setup.h"

#include <array>

#include "net/curl_transfer.h"
#include "net/header_names.h"
#include "net/proxy_list.h"
#include "text/search.h"

namespace lirato::request {
namespace {

constexpr std::array<std::string_view, 8> kMethodTexts = {"GET",     "POST",   "HEAD",  "PUT",
                                                          "OPTIONS", "DELETE", "TRACE", "CONNECT"};

}  // namespace

// For example, ClampMethod(9) and ClampMethod(-1) both give 0. This keeps MethodText's index
// inside the 8-entry table.
int32_t ClampMethod(int32_t method) { return method < 0 || method > 7 ? kMethodGet : method; }

std::string_view MethodText(int32_t method) { return kMethodTexts[static_cast<std::size_t>(ClampMethod(method))]; }

std::string ProxyFor(const Text& proxy, bool secure) {
  if (proxy.empty()) return {};
  return ProxyForUrl(secure ? proxy.str() : "http=" + proxy.str(), secure);
}

std::string TargetUrl(bool secure, std::string_view host, int32_t port, std::string_view target) {
  std::string url = secure ? "https://" : "http://";
  url.append(host).append(":").append(std::to_string(port)).append(target);
  return EscapeUrlBytes(url);
}

bool Contains(std::string_view text, std::string_view sought) { return TextFind(text, sought, 1, true) != -1; }

RequestHeaderLines::RequestHeaderLines(std::string_view block) : pieces_(1) { Append(block); }

void RequestHeaderLines::Append(std::string_view text) {
  // A CR at the end of the block and an LF at the start of text make one line break.
  if (!text.empty() && text.front() == '\n' && !pieces_.back().empty() && pieces_.back().back() == '\r') {
    pieces_.back().pop_back();
    pieces_.emplace_back();
    text.remove_prefix(1);
  }
  // Text before each CR LF ends the current piece. Appending "x\r\ny" to the piece "a" gives "ax"
  // and "y".
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n")) {
    pieces_.back().append(text.substr(0, end));
    pieces_.emplace_back();
    text.remove_prefix(end + 2);
  }
  pieces_.back().append(text);
}

bool RequestHeaderLines::Contains(std::string_view sought) const {
  for (const std::string& piece : pieces_) {
    if (request::Contains(piece, sought)) return true;
  }
  return false;
}

void RequestHeaderLines::Normalize() {
  std::vector<std::string> normalized;
  for (const std::string& piece : pieces_) {
    // Each piece goes through NormalizeHeaderNames on its own, so no CR LF is added or lost
    // between lines.
    if (piece.find(':') != std::string::npos) normalized.push_back(NormalizeHeaderNames(piece).str());
  }
  // When every piece is dropped, one empty piece is kept so that empty() and Block still describe
  // an empty block.
  if (normalized.empty()) normalized.emplace_back();
  pieces_ = std::move(normalized);
}

Text RequestHeaderLines::Block() const {
  std::string block;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    if (i > 0) block += "\r\n";
    block += pieces_[i];
  }
  return Text(std::move(block));
}

std::optional<std::vector<std::string>> RequestHeaderLines::WireLines() const {
  std::vector<std::string> lines;
  for (const std::string& piece : pieces_) {
    // An empty piece, such as the one a trailing CR LF leaves, is left off the wire rather than
    // rejected.
    if (piece.empty()) continue;
    const std::size_t colon = piece.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    // Append splits only at CR LF pairs, so a lone CR or LF can remain inside a piece. When one
    // does, the whole list is refused.
    if (piece.find_first_of("\r\n") != std::string::npos) return std::nullopt;
    lines.push_back(piece);
  }
  return lines;
}

}  // namespace lirato::request
