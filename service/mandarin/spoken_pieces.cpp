#include "service/mandarin/spoken_pieces.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::size_t kLongestAcronym = 5;

bool IsCapital(char32_t c) { return c >= U'A' && c <= U'Z'; }

SpokenLanguage LanguageOf(WordKind kind) {
  return kind == WordKind::Latin ? SpokenLanguage::English : SpokenLanguage::Mandarin;
}

void AddWord(std::string_view word, std::string* text) {
  if (!text->empty() && text->back() != ' ') text->push_back(' ');
  *text += word;
}

// A Latin word for the English voice. Its text is ASCII letters and apostrophes.
std::string EnglishWord(const std::vector<Word>& words, std::size_t at) {
  std::string out;
  const bool acronym = IsAcronym(words, at);
  for (const char32_t c : words[at].text) {
    // Letters joined by dots are an abbreviation to espeak-ng's English rules: each is
    // said by its name, where a short capital word (MU, NASA) would be read as a word.
    if (acronym && !out.empty()) out.push_back('.');
    out.push_back(acronym ? LowerLatin(c) : static_cast<char>(c));
  }
  return out;
}

}  // namespace

bool IsAcronym(const std::vector<Word>& words, std::size_t at) {
  const std::u32string& text = words[at].text;
  if (words[at].kind != WordKind::Latin || text.empty() || text.size() > kLongestAcronym) return false;
  for (const char32_t c : text) {
    if (!IsCapital(c)) return false;
  }
  const bool nextIsLatin = at + 1 < words.size() && words[at + 1].kind == WordKind::Latin;
  return !((text == U"A" || text == U"I") && nextIsLatin);
}

std::vector<SpokenPiece> SpokenPieces(const std::vector<Word>& words) {
  std::vector<SpokenPiece> pieces;
  for (std::size_t at = 0; at < words.size(); ++at) {
    const Word& word = words[at];
    if (word.kind == WordKind::Pause || word.kind == WordKind::Stop) {
      if (pieces.empty()) continue;
      std::string& text = pieces.back().text;
      const char mark = word.kind == WordKind::Stop ? '.' : ',';
      if (text.back() == ',' && mark == '.') {
        text.back() = '.';
      } else if (text.back() != ',' && text.back() != '.') {
        text.push_back(mark);
      }
      continue;
    }
    if (word.kind == WordKind::Chinese && word.syllables.empty()) continue;
    const SpokenLanguage language = LanguageOf(word.kind);
    if (pieces.empty() || pieces.back().language != language) pieces.push_back({language, {}});
    std::string& text = pieces.back().text;
    if (word.kind == WordKind::Latin) {
      AddWord(EnglishWord(words, at), &text);
    } else {
      for (const std::string& syllable : word.syllables) AddWord(syllable, &text);
    }
  }
  return pieces;
}

}  // namespace lirato::service::mandarin
