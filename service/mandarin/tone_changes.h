// Fifth stage of the Mandarin front-end: the tone changes of 一 and 不.
//
//   ApplyToneChanges(一 | 天)   // yi4 tian1
//   ApplyToneChanges(不 | 去)   // bu2 qu4
#pragma once

#include <vector>

#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

// Sets the spoken tone of 一 and 不 where they stand as words of their own:
//   一 keeps yi1 at the end of a clause, after a numeral or 第, before a numeral, a decimal
//   point or an arithmetic word (十一, 第一, 一九九八, 一点五, 一加一); is yi5 between a verb and its repetition (看一看); otherwise yi2 before
//   a fourth (or neutral) tone and yi4 before the others.
//   不 is bu2 before a fourth tone and bu4 elsewhere; between a word and its repetition
//   (是不是, 去不去) it is bu5, also where 不 opens a dictionary word (是 | 不是).
// Words of the dictionary that contain 一 or 不 already carry these changes.
[[nodiscard]] std::vector<Word> ApplyToneChanges(std::vector<Word> words);

}  // namespace lirato::service::mandarin
