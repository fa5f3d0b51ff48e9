#include "service/mandarin/surname_readings.h"

#include <algorithm>
#include <array>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::array<std::u32string_view, 40> kTitles{
    U"先生", U"女士", U"老师", U"师傅", U"师父", U"总",   U"某",   U"家",   U"小姐", U"太太", U"夫人", U"同学", U"医生", U"大夫",
    U"教授", U"经理", U"校长", U"主任", U"阿姨", U"叔叔", U"伯伯", U"大爷", U"大妈", U"大姐", U"大哥", U"局长", U"书记", U"部长",
    U"处长", U"科长", U"院长", U"所长", U"律师", U"记者", U"导演", U"队长", U"厂长", U"老板", U"总监", U"主席"};

bool IsChinese(const std::vector<Word>& words, std::size_t at) {
  return at < words.size() && words[at].kind == WordKind::Chinese;
}

// Gives the surname at the start of the word its reading; false when there is none.
bool TakeSurnameReading(Word* word, const PinyinDictionary& dictionary, bool wholeWord) {
  const std::u32string_view points = word->text;
  for (const std::size_t length : {std::size_t{2}, std::size_t{1}}) {
    if (points.size() < length || (wholeWord && points.size() != length)) continue;
    const auto surname = dictionary.FindSurname(EncodeUtf8(points.substr(0, length)));
    if (!surname || surname->syllables.size() != length || word->syllables.size() < length) continue;
    for (std::size_t i = 0; i < length; ++i) word->syllables[i] = dictionary.Syllable(surname->syllables[i]);
    return true;
  }
  return false;
}

bool IsTitle(const std::vector<Word>& words, std::size_t at) {
  return IsChinese(words, at) && std::find(kTitles.begin(), kTitles.end(), words[at].text) != kTitles.end();
}

// 长 | 孙先生: the segmenter's best path cuts a compound surname before a title; the
// compound takes its two characters back (长孙 | 先生), the title keeps its reading.
void JoinCompoundSurnames(std::vector<Word>* words, const PinyinDictionary& dictionary) {
  for (std::size_t at = 0; at + 1 < words->size(); ++at) {
    Word& first = (*words)[at];
    Word& next = (*words)[at + 1];
    if (!IsChinese(*words, at) || !IsChinese(*words, at + 1) || first.text.size() != 1 || next.text.size() < 2 ||
        next.syllables.size() != next.text.size()) {
      continue;
    }
    const std::u32string compound = first.text + next.text.substr(0, 1);
    if (!dictionary.FindSurname(EncodeUtf8(compound))) continue;
    const std::u32string rest = next.text.substr(1);
    if (std::find(kTitles.begin(), kTitles.end(), rest) == kTitles.end()) continue;
    first.text = compound;
    first.syllables.push_back(next.syllables.front());
    first.tag = PartOfSpeech::PersonName;
    next.text = rest;
    next.syllables.erase(next.syllables.begin());
    next.tag = PartOfSpeech::Noun;
  }
}

// Parts of speech that a character of a given name never has as a word of its own: a
// verb, an adjective or a function word after a surname is what the sentence goes on with;
// a word the dictionary gives no part of speech is no evidence either way.
bool CanBeGivenName(const Word& word) {
  switch (word.tag) {
    case PartOfSpeech::Unknown: case PartOfSpeech::Verb: case PartOfSpeech::Adjective: case PartOfSpeech::Adverb:
    case PartOfSpeech::Preposition: case PartOfSpeech::Conjunction: case PartOfSpeech::Particle:
    case PartOfSpeech::Numeral: case PartOfSpeech::Measure: case PartOfSpeech::Pronoun:
    case PartOfSpeech::Locality: case PartOfSpeech::Time:
      return false;
    default:
      return word.kind == WordKind::Chinese && word.text.size() == 1;
  }
}

// A character rarer than this, as a word of its own, is seldom a common noun; after a
// verb it is no object but a name (解 | 缙, but 查 | 车).
constexpr float kRareCharacterLog = -20.7f;  // about 1e-9

// A person whose name no word covers: at the start of a clause, a surname standing alone
// and one or two characters that are no words together with it (解 | 缙 | 是..., 仇 | 英).
bool StartsUncoveredName(const std::vector<Word>& words, std::size_t at, const PinyinDictionary& dictionary) {
  if (at > 0 && IsChinese(words, at - 1)) return false;
  if (!IsChinese(words, at) || words[at].text.size() != 1 || at + 1 >= words.size() || !CanBeGivenName(words[at + 1])) {
    return false;
  }
  // A surname that is also a verb or an adjective (查, 乐) may be that, with a common
  // noun after it; a rare character after it is a given name.
  const PartOfSpeech tag = words[at].tag;
  if (tag == PartOfSpeech::Noun || tag == PartOfSpeech::PersonName) return true;
  for (std::size_t i = at + 1; i < words.size() && i <= at + 2 && CanBeGivenName(words[i]); ++i) {
    const auto entry = dictionary.Find(EncodeUtf8(words[i].text));
    if (!entry || entry->logFrequency >= kRareCharacterLog) return false;
  }
  return true;
}

}  // namespace

std::span<const std::u32string_view> TitlesAfterSurname() { return kTitles; }

std::vector<Word> ReadSurnames(std::vector<Word> words, const PinyinDictionary& dictionary) {
  JoinCompoundSurnames(&words, dictionary);
  for (std::size_t at = 0; at < words.size(); ++at) {
    // 一家, 两位: a numeral or measure word is no surname.
    if (!IsChinese(words, at) || words[at].tag == PartOfSpeech::Numeral || words[at].tag == PartOfSpeech::Measure) {
      continue;
    }
    const bool afterXing = at > 0 && IsChinese(words, at - 1) && words[at - 1].text.ends_with(U"姓");
    // 那家, 这家: a pronoun before 家 is no surname (任总 is one: jieba tags 任 a pronoun).
    const bool beforeTitle =
        IsTitle(words, at + 1) && !(words[at].tag == PartOfSpeech::Pronoun && words[at + 1].text == U"家");
    if (afterXing) {
      TakeSurnameReading(&words[at], dictionary, false);
    } else if (beforeTitle || StartsUncoveredName(words, at, dictionary)) {
      TakeSurnameReading(&words[at], dictionary, true);
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
