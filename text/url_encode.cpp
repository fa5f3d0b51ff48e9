/*
 * Percent-encodes text through a byte table built at compile time, optionally after conversion to
 * UTF-8, and returns the result as Text.
 */
#include "text/url_encode.h"

#include <array>
#include <string>

#include "text/code_page.h"

namespace lirato {
namespace {

// For every byte value: its escape "%XX" (upper-case digits) and whether keepAlnum keeps it.
struct ByteCodes {
  std::array<std::array<char, 3>, 256> escape{};
  std::array<bool, 256> kept{};
};

constexpr ByteCodes MakeByteCodes() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  ByteCodes codes;
  for (int b = 0; b < 256; ++b) {
    // The high nibble picks the first digit and the low nibble the second, so 0xE8 gives "%E8".
    codes.escape[b] = {'%', kDigits[b >> 4], kDigits[b & 0xF]};
    codes.kept[b] = b == '-' || b == '.' || (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') ||
                    (b >= 'a' && b <= 'z');
  }
  return codes;
}

constexpr ByteCodes kByteCodes = MakeByteCodes();

}  // namespace

Text UrlEncode(std::string_view text, bool keepAlnum, bool useUtf8) {
  // Only the part before the first NUL is encoded, so "ab\0cd" yields "ab".
  text = text.substr(0, text.find('\0'));
  if (text.empty()) return {};
  Text utf8;
  std::string_view bytes = text;
  if (useUtf8) {
    utf8 = AnsiToUtf8(text);
    // utf8 owns the converted bytes, so bytes stays valid while the loop reads it.
    bytes = utf8.view();
  }
  // Sized for the worst case, where every byte grows to three characters; the unused tail is cut
  // off afterwards.
  std::string out(bytes.size() * 3, '\0');
  char* next = out.data();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (keepAlnum && kByteCodes.kept[b]) {
      *next++ = c;
    } else {
      const auto& escape = kByteCodes.escape[b];
      next[0] = escape[0];
      next[1] = escape[1];
      next[2] = escape[2];
      next += 3;
    }
  }
  out.resize(static_cast<std::size_t>(next - out.data()));
  return Text(std::move(out));
}

}  // namespace lirato
