/*
 * Parses HTTP/1.1 messages from a Stream into HttpMessage values for the test servers and proxy.
 * MessageReader keeps one buffer across calls. Read grows it through FindMarker and Want, which
 * call ReadSome until enough bytes arrive, then cuts the message off the front and leaves any
 * extra bytes for the next Read or for TakeBuffered. A body is framed by chunked coding first,
 * then Content-Length, then, for responses only, end of stream; a request with neither has no
 * body. Reading stops when the stop flag is set, the stream ends or the buffer passes its bound.
 */
#include "tests/support/http_message.h"

#include <charconv>
#include <cstdlib>

namespace lirato::testing {
namespace {

// Bounds on what a test peer may send before the connection is dropped.
constexpr std::size_t kMaxHeaderBytes = 1 << 20;
// Caps both the buffered bytes and any single declared body or chunk size.
constexpr std::size_t kMaxMessageBytes = std::size_t{256} << 20;

// Lowers ASCII letters only, without consulting the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Substring match ignoring case, so a Transfer-Encoding of "gzip, chunked" counts as chunked.
bool ContainsIgnoreCase(std::string_view text, std::string_view word) {
  for (std::size_t i = 0; i + word.size() <= text.size(); ++i) {
    if (EqualsIgnoreCase(text.substr(i, word.size()), word)) return true;
  }
  return false;
}

// Whole-string decimal parse after trimming; "12 " gives 12, while "12a" or an empty value gives
// nullopt.
std::optional<std::size_t> ParseDecimal(std::string_view s) {
  s = TrimSpaces(s);
  std::size_t value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return value;
}

// Reads the digits after the first space; with no space or no digits it returns 0, which none of
// the status checks in Read match.
int StatusCode(std::string_view statusLine) {
  auto space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  int code = 0;
  std::from_chars(statusLine.data() + space + 1, statusLine.data() + statusLine.size(), code);
  return code;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::optional<std::string> HttpMessage::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> ParseHeaderLines(std::string_view block) {
  std::vector<std::pair<std::string, std::string>> headers;
  while (!block.empty()) {
    auto end = block.find("\r\n");
    std::string_view line = block.substr(0, end);
    // A final line without CR LF is still taken.
    block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 2);
    auto colon = line.find(':');
    if (colon == std::string_view::npos) {
      // A line without a colon is kept as a name with an empty value rather than dropped.
      headers.emplace_back(std::string(line), std::string());
    } else {
      headers.emplace_back(std::string(line.substr(0, colon)), std::string(TrimSpaces(line.substr(colon + 1))));
    }
  }
  return headers;
}

bool MessageReader::Want(std::size_t n) {
  while (buffer_.size() < n) {
    // The bound is checked before each read, so the buffer can pass it by up to one ReadSome
    // before reading stops.
    if (buffer_.size() > kMaxMessageBytes) return false;
    if (!stream_.ReadSome(buffer_, stop_)) return false;
  }
  return true;
}

std::size_t MessageReader::FindMarker(std::string_view marker, std::size_t from) {
  for (;;) {
    auto at = buffer_.find(marker, from);
    if (at != std::string::npos) return at;
    // The next search resumes just before the old end, so a marker split across two reads is still
    // found; e.g. with 10 bytes buffered and marker "\r\n\r\n" it restarts at 7.
    if (buffer_.size() >= marker.size()) from = std::max(from, buffer_.size() - marker.size() + 1);
    if (buffer_.size() > kMaxMessageBytes) return std::string::npos;
    if (!stream_.ReadSome(buffer_, stop_)) return std::string::npos;
  }
}

bool MessageReader::ReadChunkedBody(std::size_t* pos, std::string* body) {
  for (;;) {
    auto lineEnd = FindMarker("\r\n", *pos);
    if (lineEnd == std::string::npos) return false;
    std::string_view sizeText(buffer_.data() + *pos, lineEnd - *pos);
    // Chunk extensions after ';' are ignored and the size is hex; e.g. "1a;x=y" means 26 bytes.
    sizeText = TrimSpaces(sizeText.substr(0, sizeText.find(';')));
    std::size_t size = 0;
    auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size, 16);
    if (sizeText.empty() || error != std::errc{} || end != sizeText.data() + sizeText.size()) return false;
    *pos = lineEnd + 2;
    if (size == 0) {
      // Trailer lines up to the empty line.
      for (;;) {
        auto trailerEnd = FindMarker("\r\n", *pos);
        if (trailerEnd == std::string::npos) return false;
        // An empty line right at pos ends the trailers; trailer lines before it are skipped, not
        // stored.
        bool last = trailerEnd == *pos;
        *pos = trailerEnd + 2;
        if (last) return true;
      }
    }
    // Needs the chunk data and its closing CR LF buffered; the size bound also keeps pos + size
    // from overflowing.
    if (size > kMaxMessageBytes || !Want(*pos + size + 2)) return false;
    body->append(buffer_, *pos, size);
    *pos += size;
    if (buffer_.compare(*pos, 2, "\r\n") != 0) return false;
    *pos += 2;
  }
}

std::optional<HttpMessage> MessageReader::Read(Kind kind, std::string_view requestMethod) {
  // nullopt comes only when nothing at all arrives; once a byte is buffered, every failure returns
  // a message marked incomplete.
  if (buffer_.empty() && !stream_.ReadSome(buffer_, stop_)) return std::nullopt;
  HttpMessage message;
  auto finish = [&](std::size_t consumed, bool complete) {
    // finish moves the consumed prefix out of buffer_ into raw, so the next Read starts at the
    // following message.
    consumed = std::min(consumed, buffer_.size());
    message.raw = buffer_.substr(0, consumed);
    buffer_.erase(0, consumed);
    message.complete = complete;
    return message;
  };

  auto headerEnd = FindMarker("\r\n\r\n", 0);
  // Without a full head, or with one longer than kMaxHeaderBytes, everything buffered is returned
  // as an incomplete message.
  if (headerEnd == std::string::npos || headerEnd > kMaxHeaderBytes) return finish(buffer_.size(), false);
  std::string_view head(buffer_.data(), headerEnd);
  auto startEnd = head.find("\r\n");
  message.startLine = std::string(head.substr(0, startEnd));
  if (startEnd != std::string_view::npos) message.headerBlock = std::string(head.substr(startEnd + 2));
  message.headers = ParseHeaderLines(message.headerBlock);
  std::size_t pos = headerEnd + 4;

  auto transferEncoding = message.Header("Transfer-Encoding");
  auto contentLength = message.Header("Content-Length");
  bool chunked = transferEncoding && ContainsIgnoreCase(*transferEncoding, "chunked");

  if (kind == Kind::kResponse) {
    int code = StatusCode(message.startLine);
    // These responses end after the head whatever their headers say, so no body is read.
    if (EqualsIgnoreCase(requestMethod, "HEAD") || (code >= 100 && code < 200) || code == 204 || code == 304) {
      return finish(pos, true);
    }
  }
  bool bodyFollows = chunked || (contentLength && ParseDecimal(*contentLength).value_or(0) > 0);
  if (kind == Kind::kRequest && bodyFollows && answerExpectContinue_) {
    auto expect = message.Header("Expect");
    // The 100 goes out only if no body bytes came with the head; a client that already sent its
    // body is not waiting for it.
    if (expect && EqualsIgnoreCase(*expect, "100-continue") && buffer_.size() == pos) {
      if (!stream_.WriteAll("HTTP/1.1 100 Continue\r\n\r\n", stop_)) return finish(pos, false);
    }
  }

  if (chunked) {
    bool ok = ReadChunkedBody(&pos, &message.body);
    // On failure everything buffered is consumed and returned as incomplete.
    return finish(ok ? pos : buffer_.size(), ok);
  }
  if (contentLength) {
    auto length = ParseDecimal(*contentLength);
    if (!length || *length > kMaxMessageBytes) return finish(buffer_.size(), false);
    bool ok = Want(pos + *length);
    // When Want fails, the body is whatever part arrived and the message is marked incomplete.
    std::size_t available = std::min(*length, buffer_.size() - pos);
    message.body = buffer_.substr(pos, available);
    return finish(pos + available, ok);
  }
  if (kind == Kind::kResponse) {
    // No length given: the body runs to the end of the stream.
    while (buffer_.size() <= kMaxMessageBytes && stream_.ReadSome(buffer_, stop_)) {
    }
    message.body = buffer_.substr(pos);
    // Reading to the end of the stream counts as complete unless stop ended it; reaching the size
    // bound also ends the read.
    return finish(buffer_.size(), !stop_);
  }
  // A request with neither length nor chunking has no body.
  return finish(pos, true);
}

// Leaves the buffer empty, so a later Read starts from fresh stream data.
std::string MessageReader::TakeBuffered() { return std::exchange(buffer_, std::string()); }

}  // namespace lirato::testing
