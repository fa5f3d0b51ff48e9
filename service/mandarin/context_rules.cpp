#include "service/mandarin/context_rules.h"

#include <algorithm>
#include <array>


namespace lirato::service::mandarin {
namespace {

const Word* Before(const std::vector<Word>& words, std::size_t at) { return at > 0 ? &words[at - 1] : nullptr; }
const Word* After(const std::vector<Word>& words, std::size_t at) {
  return at + 1 < words.size() ? &words[at + 1] : nullptr;
}
bool IsChinese(const Word* word) { return word != nullptr && word->kind == WordKind::Chinese; }
bool Is(const Word* word, std::u32string_view text) { return IsChinese(word) && word->text == text; }
bool IsAnyOf(const Word* word, std::initializer_list<std::u32string_view> texts) {
  for (const std::u32string_view text : texts) {
    if (Is(word, text)) return true;
  }
  return false;
}
bool EndsClause(const Word* word) { return word == nullptr || !IsChinese(word); }

// 得 děi "must" follows its subject and precedes the verb: 我得走了, 你得去.
bool MustAfterSubject(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(Before(words, at), {U"我", U"你", U"他", U"她", U"它", U"我们", U"你们", U"他们", U"她们", U"咱们", U"大家", U"谁", U"您"}) &&
         IsChinese(After(words, at));
}

// 得 de links a verb or adjective to its complement (跑得快, 说得好); 得 dé "obtain"
// stands at the start of a clause or inside dictionary words (得到, 获得).
bool ComplementAfterWord(const std::vector<Word>& words, std::size_t at) { return IsChinese(Before(words, at)); }

// 地 de marks an adverbial after a word of two characters or more (认真地说, 慢慢地走);
// after one character, after a pronoun, numeral or measure word (这块地很大), or at the end
// of a clause it is the noun dì.
bool AdverbialMarker(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  return IsChinese(before) && before->text.size() >= 2 && IsChinese(After(words, at)) &&
         before->tag != PartOfSpeech::Pronoun && before->tag != PartOfSpeech::Numeral &&
         before->tag != PartOfSpeech::Measure;
}

// After a reduplicated adverb (慢慢, 轻轻, 好好) 地 is always de, even where the dictionary
// holds a phrase that starts with 地 (慢慢 | 地走了).
bool AfterReduplicatedAdverb(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  if (!IsChinese(before)) return false;
  const std::u32string& points = before->text;
  return points.size() == 2 && points[0] == points[1];
}

// 着 zháo "reach, succeed" after 不 or before 了 (找不着, 找着了); elsewhere the aspect zhe.
bool ResultOfVerb(const std::vector<Word>& words, std::size_t at) {
  return Is(Before(words, at), U"不") || Is(After(words, at), U"了");
}

// 了 liǎo "manage to" closes a potential complement (来得了, 去不了); elsewhere the particle le.
bool PotentialComplement(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(Before(words, at), {U"得", U"不"}) && EndsClause(After(words, at));
}

// 长 zhǎng "grow" as a verb takes 得, 着, 了 (长得高, 长了); elsewhere the adjective cháng.
bool GrowAsVerb(const std::vector<Word>& words, std::size_t at) {
  return IsAnyOf(After(words, at), {U"得", U"着", U"了"});
}


// 行 háng "line, row" as a measure word after a numeral (三行字, 第一行); elsewhere xíng.
bool RowAfterNumeral(const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  if (!IsChinese(before)) return false;
  static constexpr std::u32string_view kNumerals = U"一二三四五六七八九十两几每百千";
  const std::u32string& points = before->text;
  return !points.empty() && kNumerals.find(points.back()) != std::u32string_view::npos;
}

// 宿 xiǔ "night" and 服 fù "dose" as measure words after a numeral (住了一宿, 两服药, and
// 一 | 服药 as the segmenter cuts it); elsewhere 宿 sù "stay" and 服 fú "clothes, obey".
bool MeasureAfterNumeral(const std::vector<Word>& words, std::size_t at) { return RowAfterNumeral(words, at); }

// 场 cháng counts spells of weather, illness and the like (一场大雨, 三场雪, 这场病), as a
// word of its own after a numeral or at the end of a numeral word; chǎng counts shows and
// games (一场比赛).
bool SpellAfterNumeral(const std::vector<Word>& words, std::size_t at) {
  const Word& word = words[at];
  const bool measure = word.tag == PartOfSpeech::Numeral || (word.text.size() == 1 && RowAfterNumeral(words, at));
  const Word* after = After(words, at);
  return measure && IsAnyOf(after, {U"雨", U"大雨", U"暴雨", U"雪", U"大雪", U"病", U"大病", U"梦", U"误会",
                                    U"虚惊", U"灾难", U"战争", U"官司", U"风波"});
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
  return IsAnyOf(Before(words, at), {U"很", U"太", U"真", U"挺", U"特别", U"非常", U"有点"});
}

// 不了 bù liǎo "cannot manage to" closes a clause after its verb (去不了, 走不了); the
// dictionary's word reads it bù le.
bool CannotManage(const std::vector<Word>& words, std::size_t at) {
  return IsChinese(Before(words, at)) && EndsClause(After(words, at));
}

constexpr std::array kRules{
    ContextRule{"must after a subject", U"得", "dei3", MustAfterSubject},
    ContextRule{"complement marker", U"得", "de5", ComplementAfterWord},
    ContextRule{"adverbial marker", U"地", "de5", AdverbialMarker},
    ContextRule{"after a reduplicated adverb", U"地", "de5", AfterReduplicatedAdverb, true},
    ContextRule{"result of a verb", U"着", "zhao2", ResultOfVerb},
    ContextRule{"potential complement", U"了", "liao3", PotentialComplement},
    ContextRule{"cannot manage to", U"不了", "bu4 liao3", CannotManage},
    ContextRule{"grow as a verb", U"长", "zhang3", GrowAsVerb},
    ContextRule{"row after a numeral", U"行", "hang2", RowAfterNumeral},
    ContextRule{"spell as a measure word", U"场", "chang2", SpellAfterNumeral, false, true},
    ContextRule{"night as a measure word", U"宿", "xiu3", MeasureAfterNumeral},
    ContextRule{"dose as a measure word", U"服", "fu4", MeasureAfterNumeral},
    ContextRule{"one dose", U"一服", "yi2 fu4", Always},
    ContextRule{"a dose of medicine", U"服药", "fu4 yao4", MeasureAfterNumeral},
    ContextRule{"teach as a verb", U"教", "jiao1", Always},
    ContextRule{"ladle out as a verb", U"盛", "cheng2", Always},
    ContextRule{"count as a verb", U"数", "shu3", CountWithObject},
    ContextRule{"roll up as a verb", U"卷", "juan3", RollAsVerb},
    ContextRule{"blunt as an adjective", U"冲", "chong4", BluntAfterDegree},
};

using enum PartOfSpeech;

// Each row with an example that holds it (the tests hold them all).
constexpr std::array kNeighbourRules{
    NeighbourRule{U"得", "de2", U"", U"了"},                              // 得了第一名, 得了感冒
    NeighbourRule{U"扇", "shan1", U"", U"了|着|过"},                      // 扇了他一下
    NeighbourRule{U"扇", "shan1", U"", U"", Unknown, Pronoun},            // 扇他
    NeighbourRule{U"背", "bei1", U"", U"了|起|上|着"},                    // 背了一个包, 背起书包
    NeighbourRule{U"调", "diao4", U"", U"了个头|个头|头|到|往|去"},       // 调了个头, 调到北京
    NeighbourRule{U"处", "chu3", U"", U"了|得|不来|过"},                  // 处了三年
    NeighbourRule{U"处得", "chu3 de5", U"", U""},                         // 处得很好
    NeighbourRule{U"扎起来", "za1 qi3 lai2", U"", U""},                   // 把头发扎起来
    NeighbourRule{U"看", "kan1", U"", U"仓库|孩子|大门|摊|店|场子"},      // 看仓库, 看孩子
    NeighbourRule{U"为", "wei2", U"选|当|成|作|评|任命|定|改|设|视|称|率|量|价格|价|额|期|值", U""},  // 选为, 产量为
    NeighbourRule{U"为", "wei2", U"", U"期"},                             // 为期两周
    NeighbourRule{U"为", "wei2", U"", U"", Noun, Numeral},                // 时间为三天
    NeighbourRule{U"为", "wei2", U"", U"", Noun, Time},                   // 日期为明天
    NeighbourRule{U"倒", "dao4", U"", U"是|也|不|还"},                    // 倒是, 倒也
    NeighbourRule{U"倒", "dao4", U"", U"", Unknown, Adjective},           // 说得倒轻松
    NeighbourRule{U"差", "cha4", U"", U"了|一点|点|得|不多"},            // 差了两分
    NeighbourRule{U"差", "cha4", U"", U"", Unknown, Numeral},             // 差三个人
    NeighbourRule{U"系", "ji4", U"", U"好|上|紧|鞋带|领带|安全带"},       // 系好鞋带
    NeighbourRule{U"扎", "za1", U"", U"起来|辫子|头发|马尾"},             // 把头发扎起来
    NeighbourRule{U"露", "lou4", U"", U"了一手|一手|马脚|面|脸"},         // 露了一手
    NeighbourRule{U"转", "zhuan4", U"", U"了一圈|一圈|圈|了几圈|几圈"},   // 转了一圈
    NeighbourRule{U"吐", "tu4", U"", U"了一地|血|白沫"},                  // 吐了一地
    NeighbourRule{U"奔", "ben4", U"", U"着"},                             // 奔着目标
    NeighbourRule{U"和", "huo2", U"", U"了一盆|泥|面粉"},                 // 和了一盆泥
    NeighbourRule{U"卡", "qia3", U"", U"在|住"},                          // 卡在喉咙里
    NeighbourRule{U"抹", "ma1", U"", U"桌子|布"},                         // 抹桌子
    NeighbourRule{U"撒", "sa3", U"", U"种子|种|盐|了一把"},               // 撒种子
    NeighbourRule{U"载", "zai4", U"", U"", Unknown, Numeral},             // 能载五个人
    NeighbourRule{U"铺", "pu1", U"", U"了|上|开|好|床"},                  // 铺了一层
    NeighbourRule{U"切", "qie1", U"", U"了|开|成|好|碎"},                 // 切了一块
    NeighbourRule{U"还", "huan2", U"", U"了我|了他|了你|给|钱|清"},       // 还了我一百块
    NeighbourRule{U"呛", "qiang1", U"", U"了一口|水"},                    // 呛了一口水
    NeighbourRule{U"熏", "xun4", U"", U"着了|着"},                        // 被煤气熏着了
};

// True when text ends (or starts) with one of the "|"-separated choices; empty: true.
bool MatchesAny(std::u32string_view text, std::u32string_view choices, bool atEnd) {
  if (choices.empty()) return true;
  for (std::u32string_view rest = choices; !rest.empty();) {
    const std::size_t bar = rest.find(U'|');
    const std::u32string_view choice = rest.substr(0, bar);
    if (atEnd ? text.ends_with(choice) : text.starts_with(choice)) return true;
    rest.remove_prefix(bar == std::u32string_view::npos ? rest.size() : bar + 1);
  }
  return false;
}

bool Applies(const NeighbourRule& rule, const std::vector<Word>& words, std::size_t at) {
  const Word* before = Before(words, at);
  const Word* after = After(words, at);
  if (rule.previousTag != Unknown && (!IsChinese(before) || before->tag != rule.previousTag)) return false;
  if (rule.nextTag != Unknown && (!IsChinese(after) || after->tag != rule.nextTag)) return false;
  // The neighbouring text up to the clause's end, a few words at most.
  std::u32string textBefore;
  for (std::size_t i = at; i > 0 && at - i < 3 && IsChinese(&words[i - 1]); --i) textBefore.insert(0, words[i - 1].text);
  std::u32string textAfter;
  for (std::size_t i = at + 1; i < words.size() && i - at <= 3 && IsChinese(&words[i]); ++i) textAfter += words[i].text;
  return MatchesAny(textBefore, rule.before, true) && (rule.after.empty() || (!textAfter.empty() &&
                                                                               MatchesAny(textAfter, rule.after, false)));
}

std::vector<std::string> Syllables(std::string_view reading) {
  std::vector<std::string> out;
  for (std::string_view rest = reading; !rest.empty();) {
    const std::size_t space = rest.find(' ');
    out.emplace_back(rest.substr(0, space));
    rest.remove_prefix(space == std::string_view::npos ? rest.size() : space + 1);
  }
  return out;
}

}  // namespace

std::span<const ContextRule> ContextRules() { return kRules; }
std::span<const NeighbourRule> NeighbourRules() { return kNeighbourRules; }

std::vector<Word> ApplyContextRules(std::vector<Word> words) {
  // Rules read the neighbours as they came from the dictionary, so the result does not
  // depend on the order in which words are visited.
  const std::vector<Word> original = words;
  for (std::size_t at = 0; at < words.size(); ++at) {
    if (words[at].kind != WordKind::Chinese) continue;
    const auto neighbourRule = std::find_if(kNeighbourRules.begin(), kNeighbourRules.end(), [&](const NeighbourRule& rule) {
      return words[at].text == rule.word && Applies(rule, original, at);
    });
    if (neighbourRule != kNeighbourRules.end()) {
      words[at].syllables = Syllables(neighbourRule->reading);
      continue;
    }
    for (const ContextRule& rule : kRules) {
      const bool matches = rule.startOfWord ? words[at].text.starts_with(rule.word)
                           : rule.endOfWord ? words[at].text.ends_with(rule.word)
                                            : words[at].text == rule.word;
      if (!matches || !rule.applies(original, at)) continue;
      const std::vector<std::string> reading = Syllables(rule.reading);
      if (reading.size() > words[at].syllables.size()) break;
      std::copy(reading.begin(), reading.end(),
                rule.endOfWord ? words[at].syllables.end() - static_cast<std::ptrdiff_t>(reading.size())
                               : words[at].syllables.begin());
      break;
    }
  }
  return words;
}

}  // namespace lirato::service::mandarin
