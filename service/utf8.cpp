/*
 * Checks UTF-8 by finding each lead byte's sequence length and the allowed range of its following
 * bytes, and counts code points by skipping continuation bytes.
 */
#include "service/utf8.h"

namespace lirato::service {

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    int length = 0;
    // The second byte's range is narrowed where it rules out overlongs, surrogates and
    // code points above U+10FFFF (the table of RFC 3629 section 4).
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      // E0 with a second byte below A0 would be overlong; ED above 9F would be a surrogate, for
      // example ED A0 80 is U+D800.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      // F0 below 90 would be overlong; F4 above 8F goes past U+10FFFF, for example F4 90 80 80 is
      // U+110000.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    // Checked before text[i + 1] is read, so a sequence cut off at the end is rejected without
    // reading past the view.
    if (text.size() - i < static_cast<std::size_t>(length)) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (int k = 2; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += static_cast<std::size_t>(length);
  }
  return true;
}

std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  // Counts the bytes whose top two bits are not 10, so the six bytes of "你好" give 2.
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace lirato::service
