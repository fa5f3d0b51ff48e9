#include "service/mandarin/surname_readings.h"

#include <algorithm>
#include <array>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

constexpr std::array<std::string_view, 40> kTitles{
    "先生", "女士", "老师", "师傅", "师父", "总",   "某",   "家",   "小姐", "太太", "夫人", "同学", "医生", "大夫",
    "教授", "经理", "校长", "主任", "阿姨", "叔叔", "伯伯", "大爷", "大妈", "大姐", "大哥", "局长", "书记", "部长",
    "处长", "科长", "院长", "所长", "律师", "记者", "导演", "队长", "厂长", "老板", "总监", "主席"};

bool IsChinese(const std::vector<Word>& words, std::size_t at) {
  return at < words.size() && words[at].kind == WordKind::Chinese;
}

// Gives the surname at the start of the word its reading; false when there is none.
bool TakeSurnameReading(Word* word, const PinyinDictionary& dictionary, bool wholeWord) {
  const std::u32string points = DecodeUtf8(word->text);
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

std::span<const std::string_view> TitlesAfterSurname() { return kTitles; }

std::vector<Word> ReadSurnames(std::vector<Word> words, const PinyinDictionary& dictionary) {
  for (std::size_t at = 0; at < words.size(); ++at) {
    // 一家, 两位: a numeral or measure word is no surname.
    if (!IsChinese(words, at) || words[at].tag == PartOfSpeech::Numeral || words[at].tag == PartOfSpeech::Measure) {
      continue;
    }
    const bool afterXing = at > 0 && IsChinese(words, at - 1) && words[at - 1].text.ends_with("姓");
    // 那家, 这家: a pronoun before 家 is no surname (任总 is one: jieba tags 任 a pronoun).
    const bool beforeTitle =
        IsChinese(words, at + 1) && std::find(kTitles.begin(), kTitles.end(), words[at + 1].text) != kTitles.end() &&
        !(words[at].tag == PartOfSpeech::Pronoun && words[at + 1].text == "家");
    if (afterXing) {
      TakeSurnameReading(&words[at], dictionary, false);
    } else if (beforeTitle) {
      TakeSurnameReading(&words[at], dictionary, true);
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
