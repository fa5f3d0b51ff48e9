/*
 * Classifies code points and rewrites decoded text for the later stages. NormalizeText folds
 * full-width forms, drops most control characters and collapses each run of unreadable characters
 * into one kPauseMark, using HasReadingOrIsPunctuation as its test. HasSomethingToRead uses the
 * same test, filtering spaces and controls as well.
 */
#include "service/mandarin/normalize_text.h"

namespace lirato::service::mandarin {

bool IsIdeograph(char32_t p) {
  return (p >= 0x4E00 && p <= 0x9FFF) || (p >= 0x3400 && p <= 0x4DBF) || (p >= 0xF900 && p <= 0xFAFF) ||
         (p >= 0x20000 && p <= 0x3134F);
}

bool HasReadingOrIsPunctuation(char32_t p) {
  if (p < 0x80) return true;
  return (p >= 0xA0 && p <= 0xFF) || (p >= 0x2000 && p <= 0x206F && p != 0x200B) || (p >= 0x20A0 && p <= 0x20C0) ||
         (p >= 0x2100 && p <= 0x214F) ||
         (p >= 0x3000 && p <= 0x303F) || (p >= 0xFE30 && p <= 0xFE4F) || (p >= 0xFF01 && p <= 0xFF65) ||
         p == 0xFFE5 || IsIdeograph(p);
}

bool HasSomethingToRead(std::u32string_view text) {
  for (const char32_t p : text) {
    const bool control = p < 0x20 || (p >= 0x7F && p <= 0x9F);
    const bool space = p == U' ' || p == 0xA0 || p == 0x1680 || (p >= 0x2000 && p <= 0x200D) || p == 0x2028 ||
                       p == 0x2029 || p == 0x202F || p == 0x205F || p == 0x2060 || p == 0x3000 || p == 0xFEFF;
    if (!control && !space && HasReadingOrIsPunctuation(p) && p != 0xFFFD) return true;
  }
  return false;
}

std::u32string NormalizeText(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t p : text) {
    // Shifts the block onto ASCII by a fixed offset: U+FF10, the full-width 0, becomes U+FF10 -
    // U+FF01 + '!' = U+0030, '0'.
    if (p >= 0xFF01 && p <= 0xFF5E) p = p - 0xFF01 + U'!';
    if (p == 0x3000) p = U' ';
    const bool control = p < 0x20 || (p >= 0x7F && p <= 0x9F);
    if (control && p != U'\t' && p != U'\r' && p != U'\n') continue;
    if (!HasReadingOrIsPunctuation(p) || p == 0xFFFD) {
      // Checking out.back() merges a run, so two emoji in a row give one pause, and a run right
      // after a written 、 adds none.
      if (out.empty() || out.back() != kPauseMark) out.push_back(kPauseMark);
      continue;
    }
    out.push_back(p);
  }
  return out;
}

}  // namespace lirato::service::mandarin
