// Between segmentation and the context rules: a character read as a surname where the
// context says it is one. The readings come from the dictionary's surname table.
//
//   ReadSurnames(他 | 姓 | 单, dictionary)      // 单 shan4
//   ReadSurnames(覃 | 老师 | 好, dictionary)    // 覃 qin2
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

// The words that follow a surname as a form of address (先生, 女士, 老师, 师傅, 总, 某, 家...).
[[nodiscard]] std::span<const std::u32string_view> TitlesAfterSurname();

// A word takes its surname reading when it is a surname of one character (or a compound
// one such as 万俟) and the next word is a title, or when the word before ends with 姓
// (姓, 复姓): then the surname at the start of the word takes it, the rest of the word
// keeps its reading. A numeral or measure word (一家), or a pronoun before 家 (那家), is
// no surname. A compound surname that segmentation cut before a title (长 | 孙先生) is
// joined first (长孙 | 先生). At the start of a clause a surname of one character standing
// alone takes its reading before a given name no word covers: one or two characters that
// are words of their own with a part of speech a name can have (仇 | 英); after a surname
// that is also a verb or adjective, only rare characters (解 | 缙, never 查 | 车). Every
// other word is left as it is.
[[nodiscard]] std::vector<Word> ReadSurnames(std::vector<Word> words, const PinyinDictionary& dictionary);

}  // namespace lirato::service::mandarin
