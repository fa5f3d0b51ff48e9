/*
 * Validates, decodes and encodes UTF-8. SequenceLength alone decides the length of a well-formed
 * sequence at a position, and both IsValidUtf8 and DecodeUtf8 step by its result. CountCodePoints
 * does not use it; it counts the bytes that are not continuation bytes.
 */
#include "service/protocol/utf8.h"

namespace lirato::service {

namespace {

// Length of the well-formed sequence at text[i], or 0 when it is malformed.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  int length = 0;
  // The second byte's range is narrowed where it rules out overlongs, surrogates and
  // code points above U+10FFFF (the table of RFC 3629 section 4).
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are never accepted as leads, since any two-byte form they start is overlong.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // E0 needs a second byte of A0..BF to rule out overlong three-byte forms; ED stops at 9F so
    // that D800..DFFF cannot be encoded.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // F0 needs 90..BF to rule out overlongs; F4 stops at 8F so that nothing beyond U+10FFFF
    // appears.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of text is malformed, for example a lone E4 as the last byte.
  if (text.size() - i < static_cast<std::size_t>(length)) return 0;
  const auto second = static_cast<unsigned char>(text[i + 1]);
  if (second < low || second > high) return 0;
  for (int k = 2; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if (next < 0x80 || next > 0xBF) return 0;
  }
  return static_cast<std::size_t>(length);
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = SequenceLength(text, i);
    if (length == 0) {
      points.push_back(U'\uFFFD');
      // Only the lead byte is replaced and decoding resumes at the next byte, so each bad byte
      // yields its own U+FFFD.
      ++i;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3, 0x07 for 4. E4 BD A0
    // gives 4, then 0x13D, then 0x4F60.
    char32_t point = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

void AppendUtf8(char32_t point, std::string* out) {
  // Out-of-range points are replaced before a length is chosen, so the four-byte branch sees only
  // values up to U+10FFFF.
  if ((point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) point = 0xFFFD;
  if (point < 0x80) {
    out->push_back(static_cast<char>(point));
  } else if (point < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (point >> 6)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else if (point < 0x10000) {
    // U+4F60 gives 0xE0|4, 0x80|0x3D and 0x80|0x20, that is E4 BD A0.
    out->push_back(static_cast<char>(0xE0 | (point >> 12)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (point >> 18)));
    out->push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (point & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view points) {
  std::string out;
  out.reserve(points.size() * 3);
  for (const char32_t point : points) AppendUtf8(point, &out);
  return out;
}

std::size_t CountCodePoints(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

}  // namespace lirato::service
