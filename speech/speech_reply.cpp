#include "speech/speech_reply.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "text/bytes.h"
#include "text/case_fold.h"
#include "text/code_page.h"
#include "text/search.h"

namespace lirato {
namespace {

[[nodiscard]] bool IsBlank(std::string_view s) {
  return s.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

[[nodiscard]] std::string_view Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

[[nodiscard]] bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct ResponseHead {
  int status = 0;             // 0 when the status line cannot be read
  std::string contentType;    // media type only, lower-cased, parameters dropped
  std::optional<uint64_t> contentLength;
  bool chunked = false;
};

[[nodiscard]] std::optional<uint64_t> ReadLength(std::string_view value) {
  if (value.empty() || value.size() > 18) return std::nullopt;
  uint64_t length = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    length = length * 10 + static_cast<uint64_t>(c - '0');
  }
  return length;
}

// Reads the last response of the block: an interim "100 Continue" or a redirect may
// stand before the final status line.
[[nodiscard]] ResponseHead ReadHead(std::string_view block) {
  std::size_t start = 0;
  for (std::size_t at = 0; at < block.size();) {
    const auto end = block.find('\n', at);
    const auto lineEnd = end == std::string_view::npos ? block.size() : end;
    if (TextStartsWith(block.substr(at, lineEnd - at), "HTTP/")) start = at;
    at = lineEnd + 1;
  }

  ResponseHead head;
  bool first = true;
  for (std::size_t at = start; at < block.size();) {
    const auto end = block.find('\n', at);
    const auto lineEnd = end == std::string_view::npos ? block.size() : end;
    std::string_view line = block.substr(at, lineEnd - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = lineEnd + 1;
    if (first) {
      first = false;
      // "HTTP/1.1 200 OK": three digits after the first space.
      const auto space = line.find(' ');
      if (space != std::string_view::npos && line.size() >= space + 4) {
        const std::string_view code = line.substr(space + 1, 3);
        if (std::isdigit(static_cast<unsigned char>(code[0])) && std::isdigit(static_cast<unsigned char>(code[1])) &&
            std::isdigit(static_cast<unsigned char>(code[2]))) {
          head.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
        }
      }
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string name = TextToLower(Trim(line.substr(0, colon))).str();
    const std::string_view value = line.substr(colon + 1);
    if (name == "content-type" && head.contentType.empty()) {
      head.contentType = TextToLower(Trim(value.substr(0, value.find(';')))).str();
    } else if (name == "content-length" && !head.contentLength) {
      head.contentLength = ReadLength(Trim(value));
    } else if (name == "transfer-encoding") {
      head.chunked = head.chunked || TextToLower(value).str().find("chunked") != std::string::npos;
    }
  }
  return head;
}

[[nodiscard]] bool IsJsonOrText(std::string_view mediaType) {
  return TextStartsWith(mediaType, "text/") || mediaType == "application/json" || EndsWith(mediaType, "+json");
}

}  // namespace

SpeechReply ClassifySpeechReply(std::string_view rawHeaders, const Bytes& body) {
  SpeechReply reply;
  if (IsBlank(rawHeaders)) return reply;  // NoAnswer

  const ResponseHead head = ReadHead(rawHeaders);
  const bool success = head.status >= 200 && head.status <= 299;
  // A block without its empty line did not fit the request routine's buffer and lost its
  // last lines: a Content-Type among them cannot be told from none, so audio needs a named type.
  const bool typeMayBeLost = head.contentType.empty() && !EndsWith(rawHeaders, "\r\n\r\n");
  if (success && !IsJsonOrText(head.contentType) && !typeMayBeLost) {
    // A body shorter than announced is a transfer broken off: half an MP3 is not audio.
    const bool cutShort = head.contentLength && body.size() < *head.contentLength;
    // An empty body is the service's own answer only when the head says it is complete: a
    // length of 0, a 204, or a body that ends where the connection does. A chunked body that
    // broke off reaches here empty as well, so it cannot tell.
    const bool emptyByDesign = head.status == 204 || head.contentLength == 0u || (!head.contentLength && !head.chunked);
    if (cutShort || (body.empty() && !emptyByDesign)) {
      reply.kind = SpeechReplyKind::NoAnswer;
    } else {
      reply.kind = body.empty() ? SpeechReplyKind::Empty : SpeechReplyKind::Audio;
    }
    return reply;
  }
  reply.kind = SpeechReplyKind::Refused;
  reply.serviceMessage = ServiceErrorMessage(body);
  return reply;
}

// A byte search, not the GBK-aware TextBetween: the body is UTF-8, whose three-byte
// characters would pair up wrongly as GBK and could swallow the closing quote.
Text ServiceErrorMessage(const Bytes& body) {
  constexpr std::string_view kMarker = "\"err_msg\":\"";
  const std::string_view bytes = body.view();
  const auto marker = bytes.find(kMarker);
  if (marker == std::string_view::npos) return {};
  const auto valueStart = marker + kMarker.size();
  const auto quote = bytes.find('"', valueStart);
  if (quote == std::string_view::npos) return {};
  return Utf8ToAnsi(bytes.substr(valueStart, quote - valueStart));
}

}  // namespace lirato
