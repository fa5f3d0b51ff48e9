// A word's part of speech, as the dictionary table keeps it (one byte per word), from the
// tags of jieba's dictionary.
//
//   PartOfSpeechFromJieba("v") == PartOfSpeech::Verb
#pragma once

#include <cstdint>
#include <string_view>

namespace lirato::service::mandarin {

enum class PartOfSpeech : std::uint8_t {
  Unknown,
  Noun,
  PersonName,
  PlaceName,
  OrganizationName,
  OtherProperName,
  Verb,
  Adjective,
  Adverb,
  Preposition,
  Conjunction,
  Particle,
  Numeral,
  Measure,
  Pronoun,
  Time,
  Locality,  // 上, 里, 东边: where, after a noun
  Phrase,    // idioms and set phrases
  Other,
};

// The part of speech for one of jieba's tags ("n", "nr", "ns", "v", "vn", "a", "d", ...);
// Unknown for an empty or unknown tag.
[[nodiscard]] PartOfSpeech PartOfSpeechFromJieba(std::string_view tag);

}  // namespace lirato::service::mandarin
