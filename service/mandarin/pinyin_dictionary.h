// The Mandarin word dictionary: words with their readings, frequencies and parts of
// speech, and the readings that characters take as surnames, as a sorted binary table that
// a process maps once (read-only, shared between the workers' page caches) and searches in
// place. The build writes a checksum of the table into its header; a table that does not
// match it is refused.
//
//   auto dictionary = PinyinDictionary::Open(path, &error);
//   dictionary->ForEachWordAt(U"银行卡", 16, [](std::size_t characters, const DictionaryEntry& e) { ... });
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "service/mandarin/part_of_speech.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {

// One word as the build step writes it: UTF-8 text, one tone-digit syllable per
// character ("yin2", "hang2"), its relative frequency (> 0) and its part of speech. A
// surname's reading is a word whose text is kSurnamePrefix and the surname.
struct DictionaryWord {
  std::string text;
  std::vector<std::string> syllables;
  double frequency = 0;
  PartOfSpeech tag = PartOfSpeech::Unknown;
};

// A word found in the table: its syllable numbers (see PinyinDictionary::Syllable), the
// natural logarithm of its frequency and its part of speech.
struct DictionaryEntry {
  std::span<const std::uint16_t> syllables;
  float logFrequency = 0;
  PartOfSpeech tag = PartOfSpeech::Unknown;
};

// Starts the key of a surname's reading; no text that is looked up starts with it.
inline constexpr std::string_view kSurnamePrefix = "\x01";

// The checksum of a table's bytes, its checksum field taken as zero: a 64-bit FNV-1a over
// its 8-byte words (the last one padded with zeros), so a change within any one word of the
// table always shows. 0 for bytes shorter than the header.
[[nodiscard]] std::uint64_t DictionaryChecksum(std::string_view table);

// The file's bytes for a list of words: sorted by text, duplicate texts keep the first.
// Words longer than 255 bytes, with no syllables or with more than 255 are left out.
[[nodiscard]] std::string SerializeDictionary(std::vector<DictionaryWord> words);

class PinyinDictionary {
 public:
  // Maps the file read-only. nullopt (and *error names the file and says why) when it
  // cannot be opened, is not a whole dictionary table of this version, or does not match
  // its checksum.
  [[nodiscard]] static std::optional<PinyinDictionary> Open(const std::string& path, std::string* error);
  // The table held in memory (tests, the fuzz target); the same checks as Open.
  [[nodiscard]] static std::optional<PinyinDictionary> FromBytes(std::string bytes, std::string* error);

  PinyinDictionary(PinyinDictionary&&) noexcept;
  PinyinDictionary& operator=(PinyinDictionary&&) noexcept;
  ~PinyinDictionary();

  // The entry for exactly this word, or nullopt.
  [[nodiscard]] std::optional<DictionaryEntry> Find(std::string_view word) const;
  // The reading of this text as a surname (one or two characters: 单 shan4, 万俟 mo4 qi2),
  // or nullopt when it is none.
  [[nodiscard]] std::optional<DictionaryEntry> FindSurname(std::string_view surname) const;

  // Calls visit(characters, entry) for each dictionary word that text (code points) starts
  // with, shortest first, looking at no more than maxCharacters characters. Empty text: no
  // call.
  template <typename Visit>
  void ForEachWordAt(std::u32string_view text, std::size_t maxCharacters, Visit visit) const;

  // The tone-digit syllable for a number from an entry ("hang2"); empty when out of range.
  [[nodiscard]] std::string_view Syllable(std::uint16_t number) const;
  // True when base plus a tone digit 1-5 is a syllable of the table's inventory, whatever
  // the tone ("yi5" counts when any tone of "yi" occurs).
  [[nodiscard]] bool IsKnownSyllable(std::string_view syllable) const;
  // The lowest log frequency of the table's words (surnames aside): the weight of a
  // character no word covers.
  [[nodiscard]] float LowestLogFrequency() const { return lowestLogFrequency_; }
  [[nodiscard]] std::size_t WordCount() const { return entryCount_; }
  // Syllable numbers run from 0 to SyllableCount() - 1.
  [[nodiscard]] std::size_t SyllableCount() const { return syllableCount_; }

 private:
  PinyinDictionary() = default;
  [[nodiscard]] bool Adopt(const char* data, std::size_t size, std::string* error);
  // Narrows [first, last), whose texts all share their first `offset` bytes, to the entries
  // whose text goes on with piece after them.
  void NarrowToPrefix(std::string_view piece, std::size_t offset, std::size_t* first, std::size_t* last) const;
  [[nodiscard]] std::string_view KeyOf(std::size_t index) const;
  [[nodiscard]] DictionaryEntry EntryOf(std::size_t index) const;

  // The table's bytes (a read-only mapping or a string); on the heap, so that the views
  // below stay valid when the dictionary moves.
  struct Storage;
  std::unique_ptr<Storage> storage_;
  std::size_t entryCount_ = 0;
  std::size_t syllableCount_ = 0;
  const char* entries_ = nullptr;
  const char* keys_ = nullptr;
  std::size_t keysSize_ = 0;
  const char* readings_ = nullptr;
  std::size_t readingCount_ = 0;
  const char* syllables_ = nullptr;
  std::vector<std::string_view> bases_;  // sorted syllable bases, for IsKnownSyllable
  float lowestLogFrequency_ = 0;
};

template <typename Visit>
void PinyinDictionary::ForEachWordAt(std::u32string_view text, std::size_t maxCharacters, Visit visit) const {
  std::size_t first = 0;
  std::size_t last = entryCount_;
  std::size_t bytes = 0;  // of the prefix matched so far, in the table's UTF-8
  std::string character;
  for (std::size_t characters = 1; characters <= maxCharacters && characters <= text.size(); ++characters) {
    // The table's keys are UTF-8; each character is encoded once, on its own, to narrow by.
    character.clear();
    AppendUtf8(text[characters - 1], &character);
    NarrowToPrefix(character, bytes, &first, &last);
    if (first == last) return;
    bytes += character.size();
    if (KeyOf(first).size() == bytes) visit(characters, EntryOf(first));
  }
}

}  // namespace lirato::service::mandarin
