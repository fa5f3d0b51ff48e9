// What every fuzz target shares: a property check that stops the run with a message, and
// an input reader that takes a few option bytes and then fields separated by zero bytes
// (a Text never holds a zero byte, so the separator costs no input the code could see).
//
//   FuzzInput in(data, size);
//   const uint8_t options = in.Byte();
//   const std::string_view text = in.Field(), sought = in.Field();
//   FUZZ_CHECK(TextFind(text, sought) != 0);
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace lirato::fuzz {

[[noreturn]] inline void PropertyFailed(const char* property, const char* file, int line) {
  std::fprintf(stderr, "property failed: %s (%s:%d)\n", property, file, line);
  std::fflush(stderr);
  __builtin_trap();
}

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}

  // The next byte, or 0 when the input is used up.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // The bytes up to the next zero byte (which is consumed); empty when used up.
  std::string_view Field() {
    const std::size_t zero = rest_.find('\0');
    const std::string_view field = rest_.substr(0, zero);
    rest_.remove_prefix(zero == std::string_view::npos ? rest_.size() : zero + 1);
    return field;
  }
  // Whatever is left, zero bytes included.
  std::string_view Rest() {
    const std::string_view rest = rest_;
    rest_ = {};
    return rest;
  }
  [[nodiscard]] bool empty() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

[[nodiscard]] inline bool HasZeroByte(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

}  // namespace lirato::fuzz

#define FUZZ_CHECK(condition)                                                           \
  do {                                                                                  \
    if (!(condition)) ::lirato::fuzz::PropertyFailed(#condition, __FILE__, __LINE__);   \
  } while (false)
