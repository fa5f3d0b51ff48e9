#include "text/number_text.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "text/gbk_scan.h"

namespace lirato {
namespace {

// Reads a number's characters half-width folded, one at a time, without copying the text.
class HalfWidthReader {
 public:
  explicit HalfWidthReader(std::string_view text) : text_(text) {}

  // The current character folded to one byte, or -1 at the end or for a two-byte
  // character that has no half-width form.
  [[nodiscard]] int Peek() const {
    if (at_ >= text_.size()) return -1;
    const unsigned char c = gbk::ByteAt(text_, at_);
    if (!gbk::IsLeadByte(c)) return c;
    if (at_ + 1 >= text_.size()) return -1;
    return gbk::HalfWidthOf(c, gbk::ByteAt(text_, at_ + 1));
  }
  void Advance() { at_ = gbk::NextCharacter(text_, at_); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

int32_t CharCode(std::string_view text) {
  if (text.empty()) return 0;
  return static_cast<signed char>(text.front());
}

Text CharFromCode(int32_t code) {
  const char byte = static_cast<char>(static_cast<uint32_t>(code) & 0xFF);
  if (byte == '\0') return {};
  return Text(std::string(1, byte));
}

Text HexText(int32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(static_cast<uint32_t>(value)));
  return Text(digits);
}

Text NumberToText(double number) {
  char written[64];
  std::snprintf(written, sizeof written, "%.13g", number);
  std::string result(written);
  // Exponents carry at least three digits, as the Windows C runtime writes them.
  if (const auto e = result.find('e'); e != std::string::npos && e + 2 < result.size()) {
    const std::size_t digitsAt = e + 2;  // past the sign
    const std::size_t digitCount = result.size() - digitsAt;
    if (digitCount < 3) result.insert(digitsAt, 3 - digitCount, '0');
  }
  return Text(std::move(result));
}

int32_t TextToInt(std::string_view text) {
  HalfWidthReader reader(text);
  while (reader.Peek() >= 0 && gbk::IsNumberWhiteSpace(static_cast<unsigned char>(reader.Peek()))) reader.Advance();
  bool negative = false;
  if (reader.Peek() == '+' || reader.Peek() == '-') {
    negative = reader.Peek() == '-';
    reader.Advance();
  }
  // Unsigned arithmetic wraps modulo 2^32 without overflow.
  uint32_t value = 0;
  for (int c = reader.Peek(); c >= '0' && c <= '9'; c = reader.Peek()) {
    value = value * 10u + static_cast<uint32_t>(c - '0');
    reader.Advance();
  }
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

}  // namespace lirato
