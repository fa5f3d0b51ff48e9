// Text: the GBK (code page 936) byte string that every part of Lirato works in.
//
// Position rule for every routine that takes or returns a position:
//   - positions are 1-based byte positions (a Chinese character is 2 bytes);
//   - a search that finds nothing returns -1;
//   - out-of-range starts and counts are clamped as each routine states.
// Empty and absent are the same value.
//
//   Text t = "abc";           // 3 bytes
//   TextFind(t, "c") == 3
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lirato {

// A GBK byte string that never contains a zero byte: constructors keep the bytes
// before the first zero byte, so a Text can always be handed on as a C string.
class Text {
 public:
  Text() = default;
  Text(const char* s) : bytes_(s ? s : "") {}
  Text(std::string_view s) : bytes_(s.substr(0, s.find('\0'))) {}
  Text(std::string s) : bytes_(std::move(s)) {
    if (auto zero = bytes_.find('\0'); zero != std::string::npos) bytes_.resize(zero);
  }

  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] const std::string& str() const { return bytes_; }
  [[nodiscard]] const char* c_str() const { return bytes_.c_str(); }
  [[nodiscard]] const char* data() const { return bytes_.data(); }
  [[nodiscard]] std::size_t size() const { return bytes_.size(); }
  [[nodiscard]] bool empty() const { return bytes_.empty(); }
  // Length in bytes, as the 32-bit integer the rest of the system counts with.
  [[nodiscard]] int32_t length() const { return static_cast<int32_t>(bytes_.size()); }
  operator std::string_view() const { return bytes_; }

  Text& operator+=(std::string_view more) {
    bytes_.append(more.substr(0, more.find('\0')));
    return *this;
  }
  friend Text operator+(Text a, std::string_view b) { return a += b; }
  friend bool operator==(const Text& a, const Text& b) = default;

  // Reserves room for appends; a hint only.
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  std::string bytes_;
};

}  // namespace lirato
