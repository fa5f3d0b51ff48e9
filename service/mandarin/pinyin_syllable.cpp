/*
 * Converts pinyin written with tone marks to tone-digit form, and takes tone-digit syllables
 * apart. ToneDigitSyllable walks the code points, copying ASCII letters in lower case and turning
 * each marked letter into its plain letter through kMarked. It then appends the one tone it met,
 * or 5. The other functions only check or split the trailing digit.
 */
#include "service/mandarin/pinyin_syllable.h"

#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

// One marked code point, the plain letter it becomes (v for ü), and its tone. Tone 0 marks a
// letter that carries no tone (ü, ê).
struct MarkedLetter {
  char32_t point;
  char letter;
  int tone;
};

// The vowels with the four tone marks, and the syllabic nasals of 呣 and 嗯.
constexpr MarkedLetter kMarked[] = {
    {U'ā', 'a', 1}, {U'á', 'a', 2}, {U'ǎ', 'a', 3}, {U'à', 'a', 4}, {U'ē', 'e', 1}, {U'é', 'e', 2},
    {U'ě', 'e', 3}, {U'è', 'e', 4}, {U'ī', 'i', 1}, {U'í', 'i', 2}, {U'ǐ', 'i', 3}, {U'ì', 'i', 4},
    {U'ō', 'o', 1}, {U'ó', 'o', 2}, {U'ǒ', 'o', 3}, {U'ò', 'o', 4}, {U'ū', 'u', 1}, {U'ú', 'u', 2},
    {U'ǔ', 'u', 3}, {U'ù', 'u', 4}, {U'ǖ', 'v', 1}, {U'ǘ', 'v', 2}, {U'ǚ', 'v', 3}, {U'ǜ', 'v', 4},
    {U'ḿ', 'm', 2}, {U'ń', 'n', 2}, {U'ň', 'n', 3}, {U'ǹ', 'n', 4}, {U'ü', 'v', 0}, {U'ê', 'e', 0},
};

}  // namespace

std::optional<std::string> ToneDigitSyllable(std::string_view marked) {
  std::string out;
  int tone = 0;
  for (const char32_t point : DecodeUtf8(marked)) {
    if (point >= U'a' && point <= U'z') {
      out.push_back(static_cast<char>(point));
      continue;
    }
    if (point >= U'A' && point <= U'Z') {
      out.push_back(static_cast<char>(point - U'A' + U'a'));
      continue;
    }
    const MarkedLetter* found = nullptr;
    for (const MarkedLetter& m : kMarked) {
      if (m.point == point) found = &m;
    }
    if (found == nullptr) return std::nullopt;
    // Only a tone-bearing letter counts as a mark, and a second one fails even with the same tone.
    // Example: "nǚ" gives n, then v with tone 3, so "nv3".
    if (found->tone != 0) {
      if (tone != 0) return std::nullopt;
      tone = found->tone;
    }
    out.push_back(found->letter);
  }
  if (out.empty()) return std::nullopt;
  out.push_back(static_cast<char>('0' + (tone == 0 ? 5 : tone)));
  return out;
}

bool HasToneDigitForm(std::string_view syllable) {
  if (syllable.size() < 2) return false;
  for (std::size_t i = 0; i + 1 < syllable.size(); ++i) {
    if (syllable[i] < 'a' || syllable[i] > 'z') return false;
  }
  return syllable.back() >= '1' && syllable.back() <= '5';
}

std::string_view SyllableBase(std::string_view syllable) {
  // Any trailing digit 0–9 is removed, not only 1–5.
  if (!syllable.empty() && syllable.back() >= '0' && syllable.back() <= '9') syllable.remove_suffix(1);
  return syllable;
}

int SyllableTone(std::string_view syllable) {
  if (syllable.empty() || syllable.back() < '1' || syllable.back() > '5') return 0;
  return syllable.back() - '0';
}

}  // namespace lirato::service::mandarin
