// Reading HTTP/1.1 messages off a Stream for the test servers: start line, header lines
// in wire order, body by Content-Length, chunked framing (de-chunked) or end of stream.
//
//   MessageReader reader(stream, stop);
//   while (auto request = reader.Read(MessageReader::Kind::kRequest)) { ... }
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/socket_stream.h"

namespace lirato::testing {

struct HttpMessage {
  std::string raw;          // every byte of the message as received
  std::string startLine;    // request line or status line
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent, values trimmed
  std::string headerBlock;  // header lines, CR LF separated, without the empty line
  std::string body;         // de-chunked
  bool complete = false;    // false when the stream ended or broke inside the message

  // First value of the named header (ASCII case-insensitive name).
  [[nodiscard]] std::optional<std::string> Header(std::string_view name) const;
};

[[nodiscard]] bool EqualsIgnoreCase(std::string_view a, std::string_view b);

// Splits a header block into (name, value) pairs: name is everything before the first ':',
// the value has spaces and tabs trimmed at both ends.
[[nodiscard]] std::vector<std::pair<std::string, std::string>> ParseHeaderLines(std::string_view block);

class MessageReader {
 public:
  enum class Kind { kRequest, kResponse };
  MessageReader(Stream& stream, const std::atomic<bool>& stop) : stream_(stream), stop_(stop) {}

  // Answer "Expect: 100-continue" with an interim 100 reply before reading the body.
  void AnswerExpectContinue(bool on) { answerExpectContinue_ = on; }

  // Next message, or nullopt when the stream ended before its first byte. For responses,
  // requestMethod decides whether a body follows (none after HEAD).
  std::optional<HttpMessage> Read(Kind kind, std::string_view requestMethod = {});
  // Bytes received beyond the last message read (pipelined data, a tunnel's first bytes).
  std::string TakeBuffered();

 private:
  bool Want(std::size_t n);
  std::size_t FindMarker(std::string_view marker, std::size_t from);
  bool ReadChunkedBody(std::size_t* pos, std::string* body);

  Stream& stream_;
  const std::atomic<bool>& stop_;
  std::string buffer_;
  bool answerExpectContinue_ = false;
};

}  // namespace lirato::testing
