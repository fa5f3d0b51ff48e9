/*
 * Builds, checks and searches the binary dictionary table in place. SerializeDictionary sorts the
 * words, numbers each distinct syllable once and writes the header, syllable names, fixed-size
 * entries, concatenated texts and uint16 readings, then stamps DictionaryChecksum into the header.
 * Open maps a file and FromBytes takes a string; both hand the bytes to Adopt, which checks sizes,
 * checksum and every entry before lookups use the section pointers it sets. Lookups narrow a range
 * of the text-sorted entries by binary search, one piece of the key at a time.
 */
#include "service/mandarin/pinyin_dictionary.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "service/mandarin/pinyin_syllable.h"

namespace lirato::service::mandarin {
namespace {

// Layout: header (magic, counts, lowest log frequency, 4 reserved bytes, checksum),
// syllable names (8 bytes each, zero-padded), entries (16 bytes each, in text order: text
// offset, reading offset, log frequency, text bytes, syllables, part of speech, a reserved
// byte), the texts, then the syllable numbers (uint16). Little-endian, as written.
constexpr char kMagic[8] = {'L', 'R', 'P', 'Y', 'D', 'I', 'C', '2'};
// The checksum is the 8-byte word at offset 32. Before it come the magic (0–7), four uint32 counts
// (8–23), the lowest log frequency (24) and the reserved word (28), so the header ends at 40.
constexpr std::size_t kChecksumAt = 32;
constexpr std::size_t kHeaderBytes = 40;
constexpr std::size_t kSyllableBytes = 8;
constexpr std::size_t kEntryBytes = 16;

// memcpy reads a T from bytes that may be unaligned, in host byte order, matching Store.
template <typename T>
T Load(const char* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename T>
void Store(T value, std::string* out) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out->append(bytes, sizeof value);
}

}  // namespace

// The step at offset 32 mixes in a zero word, so the stored checksum never feeds its own hash, and
// Adopt can recompute over the finished table what SerializeDictionary stamped. For a 45-byte
// table the words start at 0, 8, …, 40, and the last copies 5 bytes into a zeroed word.
std::uint64_t DictionaryChecksum(std::string_view table) {
  if (table.size() < kHeaderBytes) return 0;
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t at = 0; at < table.size(); at += 8) {
    std::uint64_t word = 0;
    if (at != kChecksumAt) std::memcpy(&word, table.data() + at, std::min<std::size_t>(8, table.size() - at));
    hash = (hash ^ word) * 0x100000001b3ULL;
  }
  return hash;
}

// A stable sort keeps equal texts in input order, so the first valid copy of a text is the one
// written.
std::string SerializeDictionary(std::vector<DictionaryWord> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const DictionaryWord& a, const DictionaryWord& b) { return a.text < b.text; });
  std::map<std::string, std::uint16_t> numbers;
  std::vector<std::string> names;
  std::string entries;
  std::string keys;
  std::string readings;
  std::size_t readingCount = 0;
  float lowest = 0;
  bool seen = false;
  const std::string* previous = nullptr;
  std::uint32_t count = 0;
  for (const DictionaryWord& word : words) {
    // previous is set only after a word passes the checks below, so an invalid first copy of a
    // text does not shadow a later valid one.
    if (previous != nullptr && *previous == word.text) continue;
    // Lengths must fit an entry's one-byte fields. !(frequency > 0) also turns away NaN as well as
    // zero and negatives, which have no usable log.
    if (word.text.empty() || word.text.size() > 255 || word.syllables.empty() || word.syllables.size() > 255 ||
        !(word.frequency > 0)) {
      continue;
    }
    previous = &word.text;
    const auto logFrequency = static_cast<float>(std::log(word.frequency));
    // Surnames are no words of the text: they leave the weight of an uncovered character be.
    if (!word.text.starts_with(kSurnamePrefix)) lowest = seen ? std::min(lowest, logFrequency) : logFrequency, seen = true;
    // The entry's 16 bytes hold the text's offset into the keys and the index of its first reading
    // (in uint16 units, not bytes). Then come the log frequency, one byte each for text length,
    // syllable count and tag, and a zero byte.
    Store(static_cast<std::uint32_t>(keys.size()), &entries);
    Store(static_cast<std::uint32_t>(readingCount), &entries);
    Store(logFrequency, &entries);
    entries.push_back(static_cast<char>(word.text.size()));
    entries.push_back(static_cast<char>(word.syllables.size()));
    entries.push_back(static_cast<char>(word.tag));
    entries.push_back('\0');
    keys += word.text;
    for (const std::string& syllable : word.syllables) {
      // A syllable gets the next number the first time it is seen, so number n is the n-th 8-byte
      // name; longer names are cut to the slot.
      auto [it, added] = numbers.emplace(syllable, static_cast<std::uint16_t>(names.size()));
      if (added) names.push_back(syllable.substr(0, kSyllableBytes));
      Store(it->second, &readings);
      ++readingCount;
    }
    ++count;
  }
  // Every earlier section has an even size (40, 8 and 16 bytes per item), so even keys put the
  // uint16 readings on an even offset.
  if (keys.size() % 2 != 0) keys.push_back('\0');

  // The fields follow in the order Adopt reads them. The checksum goes in as zero and is
  // overwritten once the whole table exists.
  std::string out(kMagic, sizeof kMagic);
  Store(count, &out);
  Store(static_cast<std::uint32_t>(names.size()), &out);
  Store(static_cast<std::uint32_t>(keys.size()), &out);
  Store(static_cast<std::uint32_t>(readingCount), &out);
  Store(lowest, &out);
  Store(std::uint32_t{0}, &out);
  Store(std::uint64_t{0}, &out);
  for (const std::string& name : names) {
    out += name;
    // A name that fills all 8 bytes gets no terminator; Syllable's strnlen allows for that.
    out.append(kSyllableBytes - name.size(), '\0');
  }
  out += entries + keys + readings;
  const std::uint64_t checksum = DictionaryChecksum(out);
  std::memcpy(out.data() + kChecksumAt, &checksum, sizeof checksum);
  return out;
}

// Holds whichever backs the table, a mapping that is unmapped on destruction or a string. Copying
// is deleted so a mapping is unmapped once.
struct PinyinDictionary::Storage {
  Storage() = default;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage() {
    if (mapping != nullptr) ::munmap(mapping, mappedSize);
  }
  void* mapping = nullptr;
  std::size_t mappedSize = 0;
  std::string bytes;
};

std::optional<PinyinDictionary> PinyinDictionary::Open(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the dictionary " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat info {};
  void* mapping = MAP_FAILED;
  // A failed fstat or an empty file leaves mapping at MAP_FAILED, so both end in the mapping
  // error.
  if (::fstat(fd, &info) == 0 && info.st_size > 0) {
    mapping = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_SHARED, fd, 0);
  }
  ::close(fd);
  if (mapping == MAP_FAILED) {
    *error = "cannot map " + path;
    return std::nullopt;
  }
  PinyinDictionary dictionary;
  // Storage owns the mapping before Adopt runs, so if Adopt fails the discarded dictionary's
  // destructor unmaps it.
  dictionary.storage_ = std::make_unique<Storage>();
  dictionary.storage_->mapping = mapping;
  dictionary.storage_->mappedSize = static_cast<std::size_t>(info.st_size);
  if (!dictionary.Adopt(static_cast<const char*>(mapping), dictionary.storage_->mappedSize, error)) {
    *error = path + ": " + *error;
    return std::nullopt;
  }
  return dictionary;
}

std::optional<PinyinDictionary> PinyinDictionary::FromBytes(std::string bytes, std::string* error) {
  PinyinDictionary dictionary;
  dictionary.storage_ = std::make_unique<Storage>();
  // The string sits in heap Storage before Adopt takes pointers into it. Moving the dictionary
  // moves only the unique_ptr, so those pointers stay valid even for a string whose buffer is
  // inline.
  dictionary.storage_->bytes = std::move(bytes);
  const std::string& held = dictionary.storage_->bytes;
  if (!dictionary.Adopt(held.data(), held.size(), error)) return std::nullopt;
  return dictionary;
}

bool PinyinDictionary::Adopt(const char* data, std::size_t size, std::string* error) {
  if (size < kHeaderBytes || std::memcmp(data, kMagic, sizeof kMagic) != 0) {
    *error = "not a dictionary table of this version (rebuild it)";
    return false;
  }
  entryCount_ = Load<std::uint32_t>(data + 8);
  syllableCount_ = Load<std::uint32_t>(data + 12);
  keysSize_ = Load<std::uint32_t>(data + 16);
  readingCount_ = Load<std::uint32_t>(data + 20);
  lowestLogFrequency_ = Load<float>(data + 24);
  // With 2 syllables, 3 entries, 10 key bytes and 4 readings: 40 + 16 + 48 + 10 + 8 = 122 bytes.
  // Any other size is refused before the checksum is computed.
  const std::size_t expected = kHeaderBytes + syllableCount_ * kSyllableBytes + entryCount_ * kEntryBytes +
                               keysSize_ + readingCount_ * 2;
  if (expected != size || !std::isfinite(lowestLogFrequency_)) {
    *error = "the table is cut short or damaged";
    return false;
  }
  if (DictionaryChecksum({data, size}) != Load<std::uint64_t>(data + kChecksumAt)) {
    *error = "the table does not match its checksum (damaged; rebuild it)";
    return false;
  }
  syllables_ = data + kHeaderBytes;
  entries_ = syllables_ + syllableCount_ * kSyllableBytes;
  keys_ = entries_ + entryCount_ * kEntryBytes;
  readings_ = keys_ + keysSize_;
  // Every entry must point inside the table, so that no lookup can read past it.
  for (std::size_t i = 0; i < entryCount_; ++i) {
    const char* entry = entries_ + i * kEntryBytes;
    const std::size_t key = Load<std::uint32_t>(entry);
    const std::size_t reading = Load<std::uint32_t>(entry + 4);
    const auto keyBytes = static_cast<unsigned char>(entry[12]);
    const auto syllables = static_cast<unsigned char>(entry[13]);
    // Empty texts and readings are refused too, as are tag bytes above PartOfSpeech::Other, which
    // EntryOf casts directly.
    if (key + keyBytes > keysSize_ || reading + syllables > readingCount_ || keyBytes == 0 || syllables == 0 ||
        static_cast<unsigned char>(entry[14]) > static_cast<unsigned char>(PartOfSpeech::Other)) {
      *error = "an entry points outside the table";
      return false;
    }
  }
  // With every reading below syllableCount_, Syllable never returns empty for an entry's numbers.
  for (std::size_t i = 0; i < readingCount_; ++i) {
    if (Load<std::uint16_t>(readings_ + 2 * i) >= syllableCount_) {
      *error = "a reading names no syllable";
      return false;
    }
  }
  bases_.clear();
  for (std::size_t i = 0; i < syllableCount_; ++i) {
    const std::string_view name = Syllable(static_cast<std::uint16_t>(i));
    if (!HasToneDigitForm(name)) {
      *error = "a syllable is not in tone-digit form";
      return false;
    }
    bases_.push_back(SyllableBase(name));
  }
  // bases_ holds views into the table's names, sorted and unique for IsKnownSyllable's binary
  // search; "yin1" and "yin2" leave one "yin".
  std::sort(bases_.begin(), bases_.end());
  bases_.erase(std::unique(bases_.begin(), bases_.end()), bases_.end());
  return true;
}

PinyinDictionary::PinyinDictionary(PinyinDictionary&&) noexcept = default;
PinyinDictionary& PinyinDictionary::operator=(PinyinDictionary&&) noexcept = default;
PinyinDictionary::~PinyinDictionary() = default;

std::string_view PinyinDictionary::KeyOf(std::size_t index) const {
  const char* entry = entries_ + index * kEntryBytes;
  return {keys_ + Load<std::uint32_t>(entry), static_cast<unsigned char>(entry[12])};
}

DictionaryEntry PinyinDictionary::EntryOf(std::size_t index) const {
  const char* entry = entries_ + index * kEntryBytes;
  // The readings start on an even offset of the table, and mmap and std::string give
  // storage aligned for uint16_t.
  const auto* syllables = reinterpret_cast<const std::uint16_t*>(readings_) + Load<std::uint32_t>(entry + 4);
  // Byte 13 is the syllable count and byte 14 the tag. The span points into the table and lives as
  // long as the dictionary's storage.
  return {{syllables, static_cast<unsigned char>(entry[13])}, Load<float>(entry + 8),
          static_cast<PartOfSpeech>(entry[14])};
}

// The first search finds the first key whose rest is not below piece. The second finds the end of
// the run whose rest starts with piece; that run is contiguous because keys are sorted bytewise.
// For example, keys 银, 银行, 银行卡, 鱼 with piece 银 at offset 0 give [0,3). Then piece 行 at offset 3
// drops 银, whose rest is empty, leaving [1,3).
void PinyinDictionary::NarrowToPrefix(std::string_view piece, std::size_t offset, std::size_t* first,
                                      std::size_t* last) const {
  // The keys in range share their first offset bytes, so only the bytes after them decide.
  std::size_t low = *first;
  std::size_t high = *last;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (KeyOf(middle).substr(offset) < piece) low = middle + 1; else high = middle;
  }
  *first = low;
  high = *last;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (KeyOf(middle).substr(offset).starts_with(piece)) low = middle + 1; else high = middle;
  }
  *last = low;
}

// The shortest key of the narrowed run comes first, so it equals word exactly when word is in the
// table. An empty word would match every key.
std::optional<DictionaryEntry> PinyinDictionary::Find(std::string_view word) const {
  std::size_t first = 0;
  std::size_t last = entryCount_;
  if (word.empty()) return std::nullopt;
  NarrowToPrefix(word, 0, &first, &last);
  if (first == last || KeyOf(first) != word) return std::nullopt;
  return EntryOf(first);
}

// A surname's reading is stored under kSurnamePrefix plus the text, so it is found by the ordinary
// exact lookup.
std::optional<DictionaryEntry> PinyinDictionary::FindSurname(std::string_view surname) const {
  if (surname.empty()) return std::nullopt;
  return Find(std::string(kSurnamePrefix) + std::string(surname));
}

// strnlen stops at the padding zeros, or after 8 bytes for a name that fills its slot.
std::string_view PinyinDictionary::Syllable(std::uint16_t number) const {
  if (number >= syllableCount_) return {};
  const char* name = syllables_ + number * kSyllableBytes;
  return {name, strnlen(name, kSyllableBytes)};
}

// Only the base is compared, so any tone digit 1–5 passes once some tone of that base is in the
// table.
bool PinyinDictionary::IsKnownSyllable(std::string_view syllable) const {
  if (!HasToneDigitForm(syllable)) return false;
  return std::binary_search(bases_.begin(), bases_.end(), SyllableBase(syllable));
}

}  // namespace lirato::service::mandarin
