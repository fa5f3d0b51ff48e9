/*
 * Cuts normalized text into words: ideograph runs by a best-path search over dictionary words,
 * ASCII letter runs as Latin words, and other characters as breaks. SegmentIdeographs scores
 * positions from the run's end backwards, then walks forward taking the best first word at each.
 * AddBreak merges adjacent breaks.
 */
#include "service/mandarin/segment_words.h"

#include "service/mandarin/normalize_text.h"

namespace lirato::service::mandarin {
namespace {

// An ideograph that no word covers costs far more than any word, so the best path uses it
// only where nothing else reaches.
constexpr float kUncoveredPenalty = 20.0f;

bool IsStop(char32_t c) {
  return c == U'。' || c == U'！' || c == U'？' || c == U'.' || c == U'!' || c == U'?' || c == U';' ||
         c == U'；' || c == U'…' || c == U'\n' || c == U'\r';
}

// A break right after a break merges into it, and a Stop upgrades a Pause, so "，。" and "。，" both
// leave one Stop.
void AddBreak(WordKind kind, std::vector<Word>* words) {
  if (!words->empty() && (words->back().kind == WordKind::Pause || words->back().kind == WordKind::Stop)) {
    if (kind == WordKind::Stop) words->back().kind = WordKind::Stop;
    return;
  }
  words->push_back({kind, {}, {}});
}

// Best path through the words of a run of ideographs.
void SegmentIdeographs(std::u32string_view run, const PinyinDictionary& dictionary, std::vector<Word>* words) {
  const std::size_t n = run.size();
  std::vector<float> score(n + 1, 0.0f);
  std::vector<std::size_t> length(n + 1, 1);  // characters of the best first word at i
  std::vector<DictionaryEntry> entry(n + 1);
  std::vector<bool> covered(n + 1, false);
  // score[i] is the best sum of log frequencies from i to the run's end, with score[n] at 0. Each
  // position starts as one uncovered character. The first word found at i replaces that whatever
  // its score, so a character stays uncovered only where no word starts.
  for (std::size_t i = n; i-- > 0;) {
    score[i] = dictionary.LowestLogFrequency() - kUncoveredPenalty + score[i + 1];
    dictionary.ForEachWordAt(run.substr(i), kLongestWord, [&](std::size_t characters, const DictionaryEntry& e) {
      // Example: in 银行 at i = 0, 银行 scores its log frequency plus score[2] = 0, and 银 its log
      // frequency plus score[1]; the larger wins.
      const float candidate = e.logFrequency + score[i + characters];
      if (!covered[i] || candidate > score[i]) {
        score[i] = candidate;
        length[i] = characters;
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
    Word word{WordKind::Chinese, std::u32string(run.substr(i, length[i])), {}, entry[i].tag};
    for (const std::uint16_t syllable : entry[i].syllables) word.syllables.emplace_back(dictionary.Syllable(syllable));
    words->push_back(std::move(word));
  }
}

bool IsLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool IsApostrophe(char32_t c) { return c == U'\'' || c == U'’'; }

}  // namespace

std::vector<Word> SegmentWords(std::u32string_view text, const PinyinDictionary& dictionary) {
  std::vector<Word> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const char32_t c = text[at];
    if (IsIdeograph(c)) {
      std::size_t end = at;
      while (end < text.size() && IsIdeograph(text[end])) ++end;
      SegmentIdeographs(text.substr(at, end - at), dictionary, &words);
      at = end;
    } else if (IsLetter(c)) {
      // An apostrophe between letters belongs to the word (don't, it's), as English reads it.
      Word word{WordKind::Latin, {}, {}};
      for (; at < text.size(); ++at) {
        if (IsLetter(text[at])) {
          word.text.push_back(text[at]);
        } else if (IsApostrophe(text[at]) && at + 1 < text.size() && IsLetter(text[at + 1])) {
          // Both apostrophe forms are stored as ASCII and kept only before a letter. A trailing
          // one ends the word and is read as punctuation on the next pass.
          word.text.push_back(U'\'');
        } else {
          break;
        }
      }
      words.push_back(std::move(word));
    } else {
      // Spaces and tabs separate words without adding a break.
      if (c != U' ' && c != U'\t') AddBreak(IsStop(c) ? WordKind::Stop : WordKind::Pause, &words);
      ++at;
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
