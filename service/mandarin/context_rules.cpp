#include "service/mandarin/context_rules.h"

#include <algorithm>
#include <array>

#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

const Word* Before(const std::vector<Word>& words, std::size_t at) { return at > 0 ? &words[at - 1] : nullptr; }
const Word* After(const std::vector<Word>& words, std::size_t at) {
  return at + 1 < words.size() ? &words[at + 1] : nullptr;
}
bool IsChinese(const Word* word) { return word != nullptr && word->kind == WordKind::Chinese; }
bool Is(const Word* word, std::string_view text) { return IsChinese(word) && word->text == text; }
bool IsAnyOf(const Word* word, std::initializer_list<std::string_view> texts) {
  for (const std::string_view text : texts) {
    if (Is(word, text)) return true;
  }
  return false;
}
bool EndsClause(const Word* word) { return word == nullptr || !IsChinese(word); }

// 得 děi "must" follows its subject and precedes the verb: 我得走了, 你得去.
bool MustAfterSubject(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(Before(words, at), {"我", "你", "他", "她", "它", "我们", "你们", "他们", "她们", "咱们", "大家", "谁", "您"}) &&
         IsChinese(After(words, at));
}

// 得 de links a verb or adjective to its complement (跑得快, 说得好); 得 dé "obtain"
// stands at the start of a clause or inside dictionary words (得到, 获得).
bool ComplementAfterWord(const std::vector<Word>& words, std::size_t at) { return IsChinese(Before(words, at)); }

// 地 de marks an adverbial after a word of two characters or more (认真地说, 慢慢地走);
// after one character or at the end of a clause it is the noun dì (这块地).
bool AdverbialMarker(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  return IsChinese(before) && CountCodePoints(before->text) >= 2 && IsChinese(After(words, at));
}

// After a reduplicated adverb (慢慢, 轻轻, 好好) 地 is always de, even where the dictionary
// holds a phrase that starts with 地 (慢慢 | 地走了).
bool AfterReduplicatedAdverb(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  if (!IsChinese(before)) return false;
  const std::u32string points = DecodeUtf8(before->text);
  return points.size() == 2 && points[0] == points[1];
}

// 着 zháo "reach, succeed" after 不 or before 了 (找不着, 找着了); elsewhere the aspect zhe.
bool ResultOfVerb(const std::vector<Word>& words, std::size_t at) {
  return Is(Before(words, at), "不") || Is(After(words, at), "了");
}

// 了 liǎo "manage to" closes a potential complement (来得了, 去不了); elsewhere the particle le.
bool PotentialComplement(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(Before(words, at), {"得", "不"}) && EndsClause(After(words, at));
}

// 长 zhǎng "grow" as a verb takes 得, 着, 了 (长得高, 长了); elsewhere the adjective cháng.
bool GrowAsVerb(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(After(words, at), {"得", "着", "了"});
}


// 行 háng "line, row" as a measure word after a numeral (三行字, 第一行); elsewhere xíng.
bool RowAfterNumeral(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  if (!IsChinese(before)) return false;
  static constexpr std::u32string_view kNumerals = U"一二三四五六七八九十两几每百千";
  const std::u32string points = DecodeUtf8(before->text);
  return !points.empty() && kNumerals.find(points.back()) != std::u32string_view::npos;
}

// As a verb standing alone these read differently from the same character inside the
// compounds that set its most common reading: 教 jiāo "teach" (教师 jiào), 盛 chéng "ladle
// out" (茂盛 shèng).
bool Always(const std::vector<Word>&, std::size_t) { return true; }

// 数 shǔ "count" as a verb takes an object (数钱, 数星星); shù "number" is in compounds.
bool CountWithObject(const std::vector<Word>& words, std::size_t at) { return IsChinese(After(words, at)); }

// 卷 juǎn "roll up" as a verb; after a numeral it is the measure word juàn (第一卷, 三卷).
bool RollAsVerb(const std::vector<Word>& words, std::size_t at) { return !RowAfterNumeral(words, at); }

// 冲 chòng "strong, blunt" as an adjective after a degree adverb (很冲, 太冲); elsewhere
// the verb chōng.
bool BluntAfterDegree(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(Before(words, at), {"很", "太", "真", "挺", "特别", "非常", "有点"});
}

// 不了 bù liǎo "cannot manage to" closes a clause after its verb (去不了, 走不了); the
// dictionary's word reads it bù le.
bool CannotManage(const std::vector<Word>& words, std::size_t at) {
  return IsChinese(Before(words, at)) && EndsClause(After(words, at));
}

constexpr std::array kRules{
    ContextRule{"must after a subject", "得", "dei3", MustAfterSubject},
    ContextRule{"complement marker", "得", "de5", ComplementAfterWord},
    ContextRule{"adverbial marker", "地", "de5", AdverbialMarker},
    ContextRule{"after a reduplicated adverb", "地", "de5", AfterReduplicatedAdverb, true},
    ContextRule{"result of a verb", "着", "zhao2", ResultOfVerb},
    ContextRule{"potential complement", "了", "liao3", PotentialComplement},
    ContextRule{"cannot manage to", "不了", "bu4 liao3", CannotManage},
    ContextRule{"grow as a verb", "长", "zhang3", GrowAsVerb},
    ContextRule{"row after a numeral", "行", "hang2", RowAfterNumeral},
    ContextRule{"teach as a verb", "教", "jiao1", Always},
    ContextRule{"ladle out as a verb", "盛", "cheng2", Always},
    ContextRule{"count as a verb", "数", "shu3", CountWithObject},
    ContextRule{"roll up as a verb", "卷", "juan3", RollAsVerb},
    ContextRule{"blunt as an adjective", "冲", "chong4", BluntAfterDegree},
};

}  // namespace

std::span<const ContextRule> ContextRules() { return kRules; }

std::vector<Word> ApplyContextRules(std::vector<Word> words) {
  // Rules read the neighbours as they came from the dictionary, so the result does not
  // depend on the order in which words are visited.
  const std::vector<Word> original = words;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (words[at].kind != WordKind::Chinese) continue;
    for (const ContextRule& rule : kRules) {
      const bool matches = rule.startOfWord ? words[at].text.starts_with(rule.word) : words[at].text == rule.word;
      if (!matches || !rule.applies(original, at)) continue;
      std::vector<std::string> reading;
      for (std::string_view rest = rule.reading; !rest.empty();) {
        const std::size_t space = rest.find(' ');
        reading.emplace_back(rest.substr(0, space));
        rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
      }
      if (reading.size() > words[at].syllables.size()) break;
      std::copy(reading.begin(), reading.end(), words[at].syllables.begin());
      break;
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
