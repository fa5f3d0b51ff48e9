#include "service/mandarin/segment_words.h"


#include "service/mandarin/normalize_text.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

// An ideograph that no word covers costs far more than any word, so the best path uses it
// only where nothing else reaches.
constexpr float kUncoveredPenalty = 20.0f;

bool IsStop(char32_t c) {
  return c == U'。' || c == U'！' || c == U'？' || c == U'.' || c == U'!' || c == U'?' || c == U';' ||
         c == U'；' || c == U'…' || c == U'\n' || c == U'\r';
}

void AddBreak(WordKind kind, std::vector<Word>* words) {
  if (!words->empty() && (words->back().kind == WordKind::Pause || words->back().kind == WordKind::Stop)) {
    if (kind == WordKind::Stop) words->back().kind = WordKind::Stop;
    return;
  }
  words->push_back({kind, {}, {}});
}

// Best path through the words of a run of ideographs.
void SegmentIdeographs(std::string_view run, const PinyinDictionary& dictionary, std::vector<Word>* words) {
  std::vector<std::size_t> starts;  // byte offset of each character, then run.size()
  for (std::size_t at = 0; at < run.size(); at += CharacterBytes(run.substr(at), 1)) starts.push_back(at);
  const std::size_t n = starts.size();
  starts.push_back(run.size());
  std::vector<float> score(n + 1, 0.0f);
  std::vector<std::size_t> length(n + 1, 1);  // characters of the best first word at i
  std::vector<DictionaryEntry> entry(n + 1);
  std::vector<bool> covered(n + 1, false);
  for (std::size_t i = n; i-- > 0;) {
    score[i] = dictionary.LowestLogFrequency() - kUncoveredPenalty + score[i + 1];
    std::size_t k = i + 1;  // words come shortest first, so k only moves forward
    dictionary.ForEachWordAt(run.substr(starts[i]), kLongestWord, [&](std::size_t bytes, const DictionaryEntry& e) {
      while (starts[k] - starts[i] < bytes) ++k;
      const float candidate = e.logFrequency + score[k];
      if (!covered[i] || candidate > score[i]) {
        score[i] = candidate;
        length[i] = k - i;
        entry[i] = e;
        covered[i] = true;
      }
    });
  }
  for (std::size_t i = 0; i < n; i += length[i]) {
    if (!covered[i]) {
      AddBreak(WordKind::Pause, words);
      continue;
    }
    Word word{WordKind::Chinese, std::string(run.substr(starts[i], starts[i + length[i]] - starts[i])), {}};
    for (const std::uint16_t syllable : entry[i].syllables) word.syllables.emplace_back(dictionary.Syllable(syllable));
    words->push_back(std::move(word));
  }
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

std::vector<Word> SegmentWords(std::string_view text, const PinyinDictionary& dictionary) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t bytes = CharacterBytes(text.substr(at), 1);
    const std::u32string point = DecodeUtf8(text.substr(at, bytes));
    const char32_t c = point.empty() ? U'\uFFFD' : point[0];
    if (IsIdeograph(c)) {
      std::size_t end = at;
      while (end < text.size()) {
        const std::size_t step = CharacterBytes(text.substr(end), 1);
        const std::u32string next = DecodeUtf8(text.substr(end, step));
        if (next.size() != 1 || !IsIdeograph(next[0])) break;
        end += step;
      }
      SegmentIdeographs(text.substr(at, end - at), dictionary, &words);
      at = end;
    } else if (IsLetter(text[at])) {
      Word word{WordKind::Latin, {}, {}};
      for (; at < text.size() && IsLetter(text[at]); ++at) {
        word.text.push_back(static_cast<char>(text[at] >= 'A' && text[at] <= 'Z' ? text[at] - 'A' + 'a' : text[at]));
      }
      words.push_back(std::move(word));
    } else {
      if (c != U' ' && c != U'\t') AddBreak(IsStop(c) ? WordKind::Stop : WordKind::Pause, &words);
      at += bytes;
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
