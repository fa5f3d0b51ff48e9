// Private to net/: the pieces both request routines build a request from: the method
// table, the proxy a request goes through, the URL handed to the HTTP library, and the
// request header lines, carried as a list from the caller's block to the wire.
//
//   RequestHeaderLines lines("accept: */*");
//   if (!lines.Contains("User-Agent: ")) lines.Append("\r\nUser-Agent: x");
//   lines.Normalize();   lines.Block() == "Accept: */*\r\nUser-Agent: x"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace lirato::request {

inline constexpr int32_t kMethodGet = 0;
inline constexpr int32_t kMethodPost = 1;

// The method number both routines work with: one outside 0..7 means GET.
[[nodiscard]] int32_t ClampMethod(int32_t method);
// "GET", "POST", "HEAD", "PUT", "OPTIONS", "DELETE", "TRACE" or "CONNECT"; any number
// outside 0..7 gives "GET".
[[nodiscard]] std::string_view MethodText(int32_t method);

// host[:port] of the proxy a request goes through; empty: a direct connection. A proxy
// text serves every scheme for a secure URL and is named for http ("http=" and the text)
// otherwise, so a plain http entry list reaches only http URLs.
[[nodiscard]] std::string ProxyFor(const Text& proxy, bool secure);

// The absolute URL handed to the HTTP library: scheme, host, port and the target, the
// target's bytes that may not stand in a request line percent-encoded.
[[nodiscard]] std::string TargetUrl(bool secure, std::string_view host, int32_t port, std::string_view target);

// Whether sought occurs anywhere in text, ignoring the case of ASCII letters.
[[nodiscard]] bool Contains(std::string_view text, std::string_view sought);

// Request header lines, kept as the pieces of a header block cut at every CR LF: joined
// with CR LF they give the block back byte for byte (an empty block is one empty piece).
class RequestHeaderLines {
 public:
  explicit RequestHeaderLines(std::string_view block = {});

  // Appends text to the block as it stands; its CR LF pairs start new pieces.
  void Append(std::string_view text);
  // Whether some line holds sought, ignoring the case of ASCII letters. sought holds no CR LF.
  [[nodiscard]] bool Contains(std::string_view sought) const;
  // True when the block is empty.
  [[nodiscard]] bool empty() const { return pieces_.size() == 1 && pieces_[0].empty(); }
  // NormalizeHeaderNames of the block: lines without a colon dropped, names capitalised,
  // no CR LF at the end.
  void Normalize();
  // The block the pieces make.
  [[nodiscard]] Text Block() const;
  // The lines that go on the wire: every non-empty piece. nullopt when one of them is no
  // header line (no colon, or an empty name) or holds a lone CR or LF.
  [[nodiscard]] std::optional<std::vector<std::string>> WireLines() const;

 private:
  std::vector<std::string> pieces_;
};

}  // namespace lirato::request
