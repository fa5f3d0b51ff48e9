// Bytes: a byte set of any values, zero bytes included; empty and absent are the same.
// Positions are 1-based.
//
//   Bytes b = TextToBytes("A");  BytesLength(b) == 1
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text.h"

namespace lirato {

class Bytes {
 public:
  Bytes() = default;
  explicit Bytes(std::string bytes) : bytes_(std::move(bytes)) {}
  explicit Bytes(std::string_view bytes) : bytes_(bytes) {}

  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] const std::string& str() const { return bytes_; }
  [[nodiscard]] std::string& str() { return bytes_; }
  [[nodiscard]] const char* data() const { return bytes_.data(); }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  [[nodiscard]] int32_t length() const { return static_cast<int32_t>(bytes_.size()); }

  void append(std::string_view more) { bytes_.append(more); }
  friend bool operator==(const Bytes& a, const Bytes& b) = default;

 private:
  std::string bytes_;
};

// Number of bytes; 0 for empty.
[[nodiscard]] int32_t BytesLength(const Bytes& bytes);
// n < 0: empty; n > length: the whole set; otherwise the first n bytes.
[[nodiscard]] Bytes BytesLeft(const Bytes& bytes, int32_t n);
// start < 1 counts as 1, beyond the end gives empty; n < 0 counts as 0.
[[nodiscard]] Bytes BytesMid(const Bytes& bytes, int32_t start, int32_t n);
// The arguments joined in order.
[[nodiscard]] Bytes BytesConcat(const Bytes& a, const Bytes& b);
// True when lengths and all bytes are equal; empty equals absent.
[[nodiscard]] bool BytesEqual(const Bytes& a, const Bytes& b);
// The bytes before the first zero byte (all of them when there is none).
[[nodiscard]] Text BytesToText(const Bytes& bytes);
// n <= 0: empty; otherwise n zero bytes.
[[nodiscard]] Bytes BlankBytes(int32_t n);
// A copy of the n bytes at address; n <= 0 or a null address gives empty.
[[nodiscard]] Bytes BytesFromMemory(const void* address, int32_t n);
// The text's bytes, without a terminator.
[[nodiscard]] Bytes TextToBytes(std::string_view text);

}  // namespace lirato
