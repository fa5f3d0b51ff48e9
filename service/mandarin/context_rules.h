// Fourth stage of the Mandarin front-end: the few characters whose reading depends on
// their grammatical role where no dictionary word decides it (得, 地, 着, 了, 长, 行).
//
//   ApplyContextRules(我 | 得 | 走)  // 得 read dei3
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "service/mandarin/word.h"

namespace lirato::service::mandarin {

// One rule: a word made of this one character takes `reading` when `applies` says so for
// its neighbours.
struct ContextRule {
  std::string_view name;
  std::string_view character;
  std::string_view reading;
  bool (*applies)(const std::vector<Word>& words, std::size_t at);
};

// The rules, in the order they are tried; the first that applies wins.
[[nodiscard]] std::span<const ContextRule> ContextRules();

// Gives each one-character word that a rule covers that rule's reading; words of more
// than one character keep their dictionary reading.
[[nodiscard]] std::vector<Word> ApplyContextRules(std::vector<Word> words);

}  // namespace lirato::service::mandarin
