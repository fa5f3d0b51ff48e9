// The Mandarin front-end on any bytes: every syllable it gives is a pinyin syllable of the
// dictionary's inventory with a tone digit 1-5; the same input reads the same way; there
// are never more syllables than a fixed multiple of the input's length; and what goes to
// espeak-ng holds only letters, tone digits, spaces, commas and full stops.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "service/mandarin/mandarin_front_end.h"
#include "service/mandarin/pinyin_syllable.h"
#include "service/mandarin/process_front_end.h"

using namespace lirato::service::mandarin;

namespace {

// "23:59:30" gives eleven syllables for eight bytes, "1%" four for two: four per byte is
// above any reading.
constexpr std::size_t kSyllablesPerByte = 4;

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
      FUZZ_CHECK(!word.text.empty());
      for (const char32_t c : word.text) FUZZ_CHECK(c >= U'a' && c <= U'z');
    }
    for (const std::string& syllable : word.syllables) {
      FUZZ_CHECK(HasToneDigitForm(syllable));
      FUZZ_CHECK(frontEnd.Dictionary().IsKnownSyllable(syllable));
      ++syllables;
    }
  }
  FUZZ_CHECK(syllables <= kSyllablesPerByte * size);

  FUZZ_CHECK(frontEnd.Read(text) == words);

  const std::string spoken = EspeakPinyinText(words);
  for (const char c : spoken) {
    FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '1' && c <= '5') || c == ' ' || c == ',' ||
               c == '.');
  }
  const std::string line = PinyinLine(words);
  FUZZ_CHECK(line.empty() || (line.front() != ' ' && line.back() != ' ' && line.find("  ") == std::string::npos));
  return 0;
}
