// Third stage of the Mandarin front-end: the text cut into words, each with its reading
// from the dictionary.
//
//   SegmentWords(U"我去银行", dictionary)  // 我 wo3 | 去 qu4 | 银行 yin2 hang2
#pragma once

#include <string_view>
#include <vector>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

// Cuts text (after NormalizeText and ReadNumbersAndSymbols) into words. A run of
// ideographs takes the path through the dictionary's words whose frequencies give the
// highest product (the common segmenters' word graph); each word takes its dictionary
// reading, so a character outside any word gets its most common one, and an ideograph the
// dictionary lacks becomes a pause. A run of ASCII letters, with any apostrophes between
// them (don't), is one Latin word as written.
// 。！？.!?;；… and line ends give a Stop, other punctuation and symbols a Pause (a run of
// them one, a Stop winning), spaces nothing. Time is linear in the text's length.
[[nodiscard]] std::vector<Word> SegmentWords(std::u32string_view text, const PinyinDictionary& dictionary);

// The longest word, in characters, that segmentation looks for.
inline constexpr std::size_t kLongestWord = 16;

}  // namespace lirato::service::mandarin
