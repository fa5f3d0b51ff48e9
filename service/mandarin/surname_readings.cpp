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

}  // namespace

std::span<const std::u32string_view> TitlesAfterSurname() { return kTitles; }

std::vector<Word> ReadSurnames(std::vector<Word> words, const PinyinDictionary& dictionary) {
  for (std::size_t at = 0; at < words.size(); ++at) {
    // 一家, 两位: a numeral or measure word is no surname.
    if (!IsChinese(words, at) || words[at].tag == PartOfSpeech::Numeral || words[at].tag == PartOfSpeech::Measure) {
      continue;
    }
    const bool afterXing = at > 0 && IsChinese(words, at - 1) && words[at - 1].text.ends_with(U"姓");
    // 那家, 这家: a pronoun before 家 is no surname (任总 is one: jieba tags 任 a pronoun).
    const bool beforeTitle =
        IsChinese(words, at + 1) && std::find(kTitles.begin(), kTitles.end(), words[at + 1].text) != kTitles.end() &&
        !(words[at].tag == PartOfSpeech::Pronoun && words[at + 1].text == U"家");
    if (afterXing) {
      TakeSurnameReading(&words[at], dictionary, false);
    } else if (beforeTitle) {
      TakeSurnameReading(&words[at], dictionary, true);
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
