// Fourth stage of the Mandarin front-end: the few characters whose reading depends on
// their grammatical role where no dictionary word decides it (得, 地, 着, 了, 长, 行, and
// verbs such as 教, 数, 卷 that have another reading only inside compounds).
//
//   ApplyContextRules(我 | 得 | 走)  // 得 read dei3
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

// One rule: a word of exactly this text (or, with `startOfWord`, any word that begins with
// it; with `endOfWord`, any word that ends with it) takes `reading` for those characters (tone-digit syllables separated by spaces, one
// per character) when `applies` says so for its neighbours.
struct ContextRule {
  std::string_view name;
  std::u32string_view word;
  std::string_view reading;
  bool (*applies)(const std::vector<Word>& words, std::size_t at);
  bool startOfWord = false;
  bool endOfWord = false;
};

// The rules, in the order they are tried; the first that applies wins.
[[nodiscard]] std::span<const ContextRule> ContextRules();

// A verb's (or adverb's) reading that its neighbours decide: a word of exactly this text
// takes `reading` when every condition given holds. `before`: the text of the words before
// it ends with one of these ("|" between them); `after`: the text of the words after it
// starts with one of these; `previousTag`, `nextTag`: the neighbouring word's part of
// speech. An empty condition (or Unknown) always holds. Tried before the ContextRules.
struct NeighbourRule {
  std::u32string_view word;
  std::string_view reading;
  std::u32string_view before;
  std::u32string_view after;
  PartOfSpeech previousTag = PartOfSpeech::Unknown;
  PartOfSpeech nextTag = PartOfSpeech::Unknown;
};

// The table, in the order rows are tried; the first that applies wins.
[[nodiscard]] std::span<const NeighbourRule> NeighbourRules();

// Gives each word that a rule (NeighbourRules first, then ContextRules) names and whose
// context the rule matches that rule's reading; every other word keeps its dictionary
// reading.
[[nodiscard]] std::vector<Word> ApplyContextRules(std::vector<Word> words);

}  // namespace lirato::service::mandarin
