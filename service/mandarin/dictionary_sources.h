// The data sources that the build step reads into the dictionary table, and the ways
// they are merged: the pinyin data package's words, jieba's parts of speech, pinyin-pro's
// surname table, and CC-CEDICT's surnames and place names.
//
//   auto words = ReadPinyinData(json, &error);
//   ApplyPartsOfSpeech(ReadJiebaTags(jieba), &*words);
//   AddPlaceNames(ReadCedict(cedict, &error).value(), &*words);
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/pinyin_dictionary.h"

namespace lirato::service::mandarin {

// The pinyin data package's word table (JSON: word -> ["pin yin with tone marks",
// frequency]). Words whose syllable count differs from their character count are left out;
// *skipped counts them. nullopt (and *error says where) when the JSON is malformed.
[[nodiscard]] std::optional<std::vector<DictionaryWord>> ReadPinyinData(std::string_view json, std::size_t* skipped,
                                                                       std::string* error);

// jieba's dictionary ("word frequency tag" lines): word -> tag. Lines of another shape are
// left out.
[[nodiscard]] std::map<std::string, std::string, std::less<>> ReadJiebaTags(std::string_view text);

// Gives each word the part of speech of its jieba tag; returns how many got one.
std::size_t ApplyPartsOfSpeech(const std::map<std::string, std::string, std::less<>>& tags,
                               std::vector<DictionaryWord>* words);

// A surname and its reading, one tone-digit syllable per character.
struct SurnameReading {
  std::string text;
  std::vector<std::string> syllables;
};

// pinyin-pro's surname table (its module's lines `  单: 'shàn',`); lines of another shape
// and readings that do not give one syllable per character are left out.
[[nodiscard]] std::vector<SurnameReading> ReadSurnameTable(std::string_view module);

// One CC-CEDICT entry: simplified text, its syllables in tone-digit form (ü as v), whether
// the reading marks a proper noun (a capital first letter), and the definition.
struct CedictEntry {
  std::string text;
  std::vector<std::string> syllables;
  bool proper = false;
  std::string definition;
};

// The entries of the cc-cedict package's data module (`export default {"all":[[traditional,
// simplified, "Pin1 yin1", definition, ...], ...]`). Entries whose reading is not one
// syllable per character are left out. nullopt (and *error says where) when malformed.
[[nodiscard]] std::optional<std::vector<CedictEntry>> ReadCedict(std::string_view module, std::string* error);

// CC-CEDICT's single-character surnames ("surname Shan", a proper reading) that the table
// lacks, each with its first such reading.
void AddCedictSurnames(const std::vector<CedictEntry>& cedict, std::vector<SurnameReading>* surnames);

// Surname readings as dictionary words (kSurnamePrefix and the text). A compound surname
// (万俟) the words lack is added as a word of its own too, as a person name.
void AddSurnameWords(const std::vector<SurnameReading>& surnames, std::vector<DictionaryWord>* words);

// CC-CEDICT's place names (proper nouns of two characters or more whose definition names a
// county, city, district, province and the like, and which are no common word as well; a
// name with 县, 市, 区, 镇, 乡, 村 or 旗 also gives the name without it, 莘庄镇 the name 莘庄,
// where CC-CEDICT has no entry for that) that the words lack and whose reading differs
// from their characters' own; of two characters, only where the character read
// differently is rare or CC-CEDICT gives that reading of it as one of place names. A word
// the table has takes the place's reading only where CC-CEDICT gives each character it
// reads differently so ("洞 tong2: used in 洪洞"). Returns how many came or changed.
std::size_t AddPlaceNames(const std::vector<CedictEntry>& cedict, std::vector<DictionaryWord>* words);

// CC-CEDICT's people (proper nouns whose definition gives a year, as "朴槿惠 Park Geun-hye
// (1952-)") that the words lack and that start with a surname read as the surname table
// reads it and differently from the character's own reading (朴 piao2, not pu3). Returns
// how many came.
std::size_t AddPersonNames(const std::vector<CedictEntry>& cedict, const std::vector<SurnameReading>& surnames,
                           std::vector<DictionaryWord>* words);

// Entries for characters that occur only inside words: the reading weighted by the
// frequencies of those words.
void AddCharactersFromWords(std::vector<DictionaryWord>* words);

}  // namespace lirato::service::mandarin
