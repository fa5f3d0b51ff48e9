// The Mandarin front-end on any bytes: every syllable it gives is a pinyin syllable of the
// dictionary's inventory with a tone digit 1-5; the same input reads the same way; there
// are never more syllables than a fixed multiple of the input's length; and what goes to
// espeak-ng holds only letters, tone digits, spaces, commas and full stops in a Mandarin
// piece, and in an English piece only the Latin words (letters, apostrophes between them,
// acronyms as letters joined by dots), spaces, commas and full stops.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "service/mandarin/mandarin_front_end.h"
#include "service/mandarin/pinyin_syllable.h"
#include "service/mandarin/process_front_end.h"
#include "service/mandarin/spoken_pieces.h"

using namespace lirato::service::mandarin;

namespace {

// "23:59:30" gives eleven syllables for eight bytes, "1%" four for two: four per byte is
// above any reading.
constexpr std::size_t kSyllablesPerByte = 4;

bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

const MandarinFrontEnd& FrontEnd() {
  static const MandarinFrontEnd* frontEnd = [] {
    std::string error;
    const MandarinFrontEnd* loaded = ProcessFrontEnd(&error);
    if (loaded == nullptr) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::abort();
    }
    return loaded;
  }();
  return *frontEnd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const MandarinFrontEnd& frontEnd = FrontEnd();
  const std::vector<Word> words = frontEnd.Read(text);

  std::size_t syllables = 0;
  for (const Word& word : words) {
    FUZZ_CHECK(word.kind == WordKind::Chinese || word.syllables.empty());
    if (word.kind == WordKind::Latin) {
      FUZZ_CHECK(!word.text.empty() && IsLetter(word.text.front()) && IsLetter(word.text.back()));
      for (const char32_t c : word.text) FUZZ_CHECK(IsLetter(c) || c == U'\'');
    }
    for (const std::string& syllable : word.syllables) {
      FUZZ_CHECK(HasToneDigitForm(syllable));
      FUZZ_CHECK(frontEnd.Dictionary().IsKnownSyllable(syllable));
      ++syllables;
    }
  }
  FUZZ_CHECK(syllables <= kSyllablesPerByte * size);

  FUZZ_CHECK(frontEnd.Read(text) == words);

  std::string latin;  // the Latin words, as the English pieces must spell them
  for (const Word& word : words) {
    if (word.kind == WordKind::Latin) {
      for (const char32_t c : word.text) latin.push_back(static_cast<char>(c | 0x20));
    }
  }
  std::string english;
  const std::vector<SpokenPiece> pieces = SpokenPieces(words);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const SpokenPiece& piece = pieces[i];
    FUZZ_CHECK(!piece.text.empty() && piece.text.front() != ' ' && piece.text.front() != ',');
    FUZZ_CHECK(i == 0 || piece.language != pieces[i - 1].language);
    for (const char c : piece.text) {
      const bool mark = c == ' ' || c == ',' || c == '.';
      if (piece.language == SpokenLanguage::Mandarin) {
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '1' && c <= '5') || mark);
      } else {
        FUZZ_CHECK(IsLetter(static_cast<unsigned char>(c)) || c == '\'' || mark);
        if (IsLetter(static_cast<unsigned char>(c)) || c == '\'') english.push_back(static_cast<char>(c | 0x20));
      }
    }
  }
  // An English piece is Latin words and nothing else: its letters are theirs, in order.
  FUZZ_CHECK(english == latin);
  const std::string line = PinyinLine(words);
  FUZZ_CHECK(line.empty() || (line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string::npos));
  return 0;
}
