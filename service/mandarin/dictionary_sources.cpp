/*
 * Parses the build's data sources into dictionary words, surname readings and CC-CEDICT entries,
 * then merges them into one word list. A small JsonReader walks the pinyin package's JSON and the
 * CC-CEDICT module with a single cursor. The jieba dictionary and the surname module are split
 * into lines and fields instead. Readings come either tone-marked or as CC-CEDICT's capitalised
 * tone-digit form; both end as lower-case tone-digit syllables, and an entry whose syllable count
 * differs from its character count is dropped. The Add functions extend the word vector in place,
 * and each builds its text index from the words present when it starts, so the order of the calls
 * decides what each one sees.
 */
#include "service/mandarin/dictionary_sources.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>
#include <unordered_map>

#include "service/mandarin/normalize_text.h"
#include "service/mandarin/pinyin_syllable.h"
#include "service/protocol/utf8.h"

namespace lirato::service::mandarin {
namespace {

// Just enough JSON for the data files: strings, numbers, arrays and objects.
class JsonReader {
 public:
  // Holds a view, so the text given here must outlive the reader. Every method either consumes
  // what it matched or returns false. After a false the cursor may sit partway into a value, so
  // callers give up at the first failure.
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Whitespace is consumed even when the expected byte does not follow.
  bool Skip(char expected) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }
  // Skips whitespace like Skip but leaves the byte, so a caller that then consumes it can step at_
  // by one.
  bool Peek(char expected) {
    SkipSpace();
    return at_ < text_.size() && text_[at_] == expected;
  }
  // Returns false when either quote is missing. Escaped n and t become control characters. Any
  // other escaped byte, such as a quote or backslash, stands for itself.
  bool String(std::string* out) {
    out->clear();
    if (!Skip('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        // Four hex digits form the code point: "00e9" gives ((0*16+0)*16+14)*16+9 = 233, which
        // AppendUtf8 adds to out.
        if (c == 'u' && at_ + 4 <= text_.size()) {
          unsigned point = 0;
          for (std::size_t i = 0; i < 4; ++i) {
            const char h = text_[at_ + i];
            // Or-ing 0x20 folds 'A'..'F' onto 'a'..'f', so upper- and lower-case hex digits give
            // the same value.
            point = point * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0'
                                                                                                 : (h | 0x20) - 'a' + 10);
          }
          AppendUtf8(static_cast<char32_t>(point), out);
          // The digits were read at at_+i, so the cursor moves past them only after the loop.
          at_ += 4;
          continue;
        }
        if (c == 'n') c = '\n';
        if (c == 't') c = '\t';
      }
      out->push_back(c);
    }
    return Skip('"');
  }
  // std::stod parses at most the next 32 bytes and reports in used how many it took. When no
  // number starts there, or it is out of range, stod throws and this returns false with the cursor
  // unmoved.
  bool Number(double* out) {
    SkipSpace();
    std::size_t used = 0;
    try {
      *out = std::stod(std::string(text_.substr(at_, 32)), &used);
    } catch (...) {
      return false;
    }
    at_ += used;
    return true;
  }
  // Any one value, whatever it holds.
  bool SkipValue() {
    // Recurses into arrays and objects. Anything that starts with neither a quote, '[' nor '{'
    // must parse as a number, so true, false and null are rejected.
    SkipSpace();
    if (at_ >= text_.size()) return false;
    std::string ignored;
    double number = 0;
    switch (text_[at_]) {
      case '"': return String(&ignored);
      case '[': case '{': {
        const char close = text_[at_] == '[' ? ']' : '}';
        ++at_;
        // An empty [] or {} closes at once; otherwise elements are read while a comma follows each
        // one.
        if (Skip(close)) return true;
        do {
          // Object members must read as "key": before their value.
          if (close == '}' && (!String(&ignored) || !Skip(':'))) return false;
          if (!SkipValue()) return false;
        } while (Skip(','));
        return Skip(close);
      }
      default: return Number(&number);
    }
  }
  // A string, or a list of strings joined with "; ".
  bool Strings(std::string* out) {
    // ["to go", "to leave"] becomes "to go; to leave", and [] leaves out empty.
    if (!Peek('[')) return String(out);
    // Peek has already skipped the whitespace, so at_ is on the '[' and this consumes it.
    ++at_;
    out->clear();
    std::string one;
    if (Skip(']')) return true;
    do {
      if (!String(&one)) return false;
      *out += (out->empty() ? "" : "; ") + one;
    } while (Skip(','));
    return Skip(']');
  }
  // Searches raw bytes from the cursor, ignoring JSON structure, so a match inside a string counts
  // too. Without a match the cursor stays put.
  bool Find(std::string_view marker) {
    const std::size_t found = text_.find(marker, at_);
    if (found == std::string_view::npos) return false;
    at_ = found + marker.size();
    return true;
  }
  std::size_t Offset() const { return at_; }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
  }
  std::string_view text_;
  std::size_t at_ = 0;
};

// Empty pieces are dropped, so runs of the separator and separators at either end yield nothing:
// "a  b " gives {"a", "b"}.
std::vector<std::string> Split(std::string_view text, char by = ' ') {
  std::vector<std::string> parts;
  std::istringstream in{std::string(text)};
  for (std::string part; std::getline(in, part, by);) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// Tone-marked syllables ("shàn tián") as tone-digit ones; nullopt when one is not pinyin.
std::optional<std::vector<std::string>> MarkedSyllables(std::string_view reading) {
  std::vector<std::string> syllables;
  // One syllable that ToneDigitSyllable rejects fails the whole reading. An empty reading gives an
  // empty vector, not nullopt.
  for (const std::string& marked : Split(reading)) {
    const auto syllable = ToneDigitSyllable(marked);
    if (!syllable) return std::nullopt;
    syllables.push_back(*syllable);
  }
  return syllables;
}

bool AllIdeographs(std::string_view text) {
  // Empty text is not all ideographs.
  const std::u32string points = DecodeUtf8(text);
  return !points.empty() && std::all_of(points.begin(), points.end(), IsIdeograph);
}

std::unordered_map<std::string, std::size_t> IndexOf(const std::vector<DictionaryWord>& words) {
  std::unordered_map<std::string, std::size_t> index;
  // emplace keeps the first position of a text that occurs twice. Positions, not pointers, are
  // stored, so they stay valid while callers push_back. Words pushed after the index is built are
  // not in it.
  for (std::size_t i = 0; i < words.size(); ++i) index.emplace(words[i].text, i);
  return index;
}

// A character this frequent (as a word of its own) reads as itself far more often than as
// part of a place.
constexpr double kCommonCharacter = 1e-9;

bool Contains(const std::string& text, std::initializer_list<std::string_view> any) {
  // Plain case-sensitive substring search; true when any one of the words occurs.
  return std::any_of(any.begin(), any.end(), [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// A definition that dates its subject ("Park Geun-hye (1952-)", "(505-435 BC)"), as
// CC-CEDICT does for people.
bool HasYear(std::string_view definition) {
  // Only the first '(' and the 15 bytes after it are looked at, for three digits in a row.
  // "(505-435 BC)" hits on 505 and "(1952-)" on 195, while "(2 cups)" does not.
  const std::size_t open = definition.find('(');
  if (open == std::string_view::npos) return false;
  std::size_t digits = 0;
  for (std::size_t i = open + 1; i < definition.size() && i < open + 16; ++i) {
    digits = std::isdigit(static_cast<unsigned char>(definition[i])) ? digits + 1 : 0;
    if (digits == 3) return true;
  }
  return false;
}

}  // namespace

std::optional<std::vector<DictionaryWord>> ReadPinyinData(std::string_view json, std::size_t* skipped,
                                                         std::string* error) {
  JsonReader in(json);
  // The comma expression sets *error and returns nullopt in one statement; the other readers use
  // the same form.
  if (!in.Skip('{')) return *error = "expected an object", std::nullopt;
  std::vector<DictionaryWord> words;
  std::string word;
  std::string reading;
  *skipped = 0;
  // Entries read as "word": ["reading", frequency]. Because the loop rechecks for '}' after each
  // comma, a trailing comma is accepted, and {} gives an empty vector.
  while (!in.Peek('}')) {
    double frequency = 0;
    if (!in.String(&word) || !in.Skip(':') || !in.Skip('[') || !in.String(&reading) || !in.Skip(',') ||
        !in.Number(&frequency) || !in.Skip(']')) {
      // word holds this entry's key when the key itself parsed, or whatever String had read of it
      // otherwise.
      return *error = "malformed entry after \"" + word + "\"", std::nullopt;
    }
    auto syllables = MarkedSyllables(reading);
    // 银行 read "yín háng" gives two syllables for two code points and is kept. A reading with an
    // unparsable syllable, or a word holding a Latin letter, only counts as skipped.
    if (syllables && syllables->size() == CountCodePoints(word)) {
      words.push_back({word, std::move(*syllables), frequency});
    } else {
      ++*skipped;
    }
    // A missing comma ends the entries, and the closing brace must come next.
    if (!in.Skip(',')) break;
  }
  if (!in.Skip('}')) return *error = "expected the end of the object", std::nullopt;
  return words;
}

std::map<std::string, std::string, std::less<>> ReadJiebaTags(std::string_view text) {
  std::map<std::string, std::string, std::less<>> tags;
  for (const std::string& line : Split(text, '\n')) {
    const std::vector<std::string> fields = Split(line);
    // Only lines of exactly three space-separated fields count. emplace keeps the first line of a
    // repeated word, and std::less<> lets callers look words up by string_view.
    if (fields.size() == 3) tags.emplace(fields[0], fields[2]);
  }
  return tags;
}

std::size_t ApplyPartsOfSpeech(const std::map<std::string, std::string, std::less<>>& tags,
                               std::vector<DictionaryWord>* words) {
  std::size_t tagged = 0;
  for (DictionaryWord& word : *words) {
    const auto found = tags.find(word.text);
    // A word jieba lacks keeps the tag it had.
    if (found == tags.end()) continue;
    // A tag that maps to Unknown still overwrites the word's earlier tag, but is not counted.
    word.tag = PartOfSpeechFromJieba(found->second);
    tagged += word.tag != PartOfSpeech::Unknown ? 1 : 0;
  }
  return tagged;
}

std::vector<SurnameReading> ReadSurnameTable(std::string_view module) {
  std::vector<SurnameReading> surnames;
  for (const std::string& line : Split(module, '\n')) {
    const std::size_t colon = line.find(": '");
    const std::size_t end = line.rfind("',");
    // The text ends at ": '" and the reading at the last "',". A line where that quote comes
    // before the reading would start is skipped.
    if (colon == std::string::npos || end == std::string::npos || end < colon + 3) continue;
    std::string text = line.substr(0, colon);
    // A text of spaces only makes find_first_not_of give npos, which erases everything;
    // AllIdeographs then rejects the empty text.
    text.erase(0, text.find_first_not_of(' '));
    if (!AllIdeographs(text)) continue;
    // The reading starts three bytes past the colon, after ": '", and runs up to the closing
    // quote, hence the length end - colon - 3.
    auto syllables = MarkedSyllables(std::string_view(line).substr(colon + 3, end - colon - 3));
    if (!syllables || syllables->size() != CountCodePoints(text)) continue;
    surnames.push_back({std::move(text), std::move(*syllables)});
  }
  return surnames;
}

std::optional<std::vector<CedictEntry>> ReadCedict(std::string_view module, std::string* error) {
  JsonReader in(module);
  // Find jumps past the module's preamble to the "all" key without parsing it.
  if (!in.Find("\"all\"") || !in.Skip(':') || !in.Skip('[')) return *error = "no \"all\" list", std::nullopt;
  std::vector<CedictEntry> entries;
  std::string traditional;
  std::string reading;
  while (!in.Peek(']')) {
    CedictEntry entry;
    // The traditional form is read only to be passed over; the text kept is the simplified one.
    if (!in.Skip('[') || !in.String(&traditional) || !in.Skip(',') || !in.String(&entry.text) || !in.Skip(',') ||
        !in.String(&reading) || !in.Skip(',') || !in.Strings(&entry.definition)) {
      return *error = "malformed entry at byte " + std::to_string(in.Offset()), std::nullopt;
    }
    // Fields after the definition are consumed and discarded, whatever they hold.
    while (in.Skip(',')) {
      if (!in.SkipValue()) return *error = "malformed entry at byte " + std::to_string(in.Offset()), std::nullopt;
    }
    if (!in.Skip(']')) return *error = "malformed entry at byte " + std::to_string(in.Offset()), std::nullopt;
    // CC-CEDICT capitalises the first syllable of a proper noun, so "Hong2 tong2" marks its entry
    // proper.
    entry.proper = !reading.empty() && std::isupper(static_cast<unsigned char>(reading[0]));
    bool good = true;
    for (std::string syllable : Split(reading)) {
      for (char& c : syllable) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // "Lu:3" becomes "lv3", the ü-as-v form that the tone-digit syllables use.
      if (const std::size_t colon = syllable.find("u:"); colon != std::string::npos) syllable.replace(colon, 2, "v");
      // A bad syllable is still pushed; the flag drops the whole entry below.
      good = good && HasToneDigitForm(syllable);
      entry.syllables.push_back(syllable);
    }
    // Entries whose text holds Latin letters or punctuation are dropped as well.
    if (good && AllIdeographs(entry.text) && entry.syllables.size() == CountCodePoints(entry.text)) {
      entries.push_back(std::move(entry));
    }
    if (!in.Skip(',')) break;
  }
  if (!in.Skip(']')) return *error = "expected the end of the list", std::nullopt;
  return entries;
}

void AddCedictSurnames(const std::vector<CedictEntry>& cedict, std::vector<SurnameReading>* surnames) {
  std::set<std::string> known;
  // Seeding known with the table's texts lets the table's reading win over CC-CEDICT's.
  for (const SurnameReading& surname : *surnames) known.insert(surname.text);
  for (const CedictEntry& entry : cedict) {
    // One syllable means one character, so compound surnames come only from the table.
    if (!entry.proper || entry.syllables.size() != 1 || !entry.definition.starts_with("surname ")) continue;
    // Among CC-CEDICT entries, the first one for a character gives its reading.
    if (!known.insert(entry.text).second) continue;
    surnames->push_back({entry.text, entry.syllables});
  }
}

void AddSurnameWords(const std::vector<SurnameReading>& surnames, std::vector<DictionaryWord>* words) {
  const auto index = IndexOf(*words);
  for (const SurnameReading& surname : surnames) {
    // Each surname becomes a prefixed word at 1e-12, below the 1e-11 given to added place and
    // person names.
    words->push_back({std::string(kSurnamePrefix) + surname.text, surname.syllables, 1e-12, PartOfSpeech::PersonName});
    // The index is built before anything is pushed, so only words present on entry block the plain
    // form.
    if (surname.syllables.size() > 1 && !index.contains(surname.text)) {
      words->push_back({surname.text, surname.syllables, 1e-11, PartOfSpeech::PersonName});
    }
  }
}

std::size_t AddPlaceNames(const std::vector<CedictEntry>& cedict, std::vector<DictionaryWord>* words) {
  std::set<std::string> commonWords;
  std::set<std::string> texts;
  std::unordered_map<std::string, std::vector<const CedictEntry*>> characters;
  // commonWords collects texts with any non-proper entry, texts collects every text, and
  // characters collects the single-character entries under their text.
  for (const CedictEntry& entry : cedict) {
    if (!entry.proper) commonWords.insert(entry.text);
    texts.insert(entry.text);
    if (entry.syllables.size() == 1) characters[entry.text].push_back(&entry);
  }
  // A character's reading that CC-CEDICT itself gives as one of place names ("used in place
  // names", "used in 洪洞[Hong2 tong2]"): two entries agree, so the place's reading is no slip.
  const auto vouched = [&](const std::u32string& points, std::size_t at, const std::string& syllable) {
    const auto found = characters.find(EncodeUtf8(points.substr(at, 1)));
    if (found == characters.end()) return false;
    for (const CedictEntry* single : found->second) {
      if (single->syllables[0] != syllable) continue;
      if (single->definition.find("place name") != std::string::npos) return true;
      for (std::size_t first = 0; first <= at; ++first) {
        // Each run tried covers position at and is at least two characters long.
        for (std::size_t length = std::max<std::size_t>(2, at - first + 1); first + length <= points.size(); ++length) {
          if (single->definition.find(EncodeUtf8(points.substr(first, length))) != std::string::npos) return true;
        }
      }
    }
    return false;
  };
  std::vector<CedictEntry> places;
  for (const CedictEntry& entry : cedict) {
    if (!entry.proper || entry.syllables.size() < 2 || commonWords.contains(entry.text) ||
        entry.definition.starts_with("surname") ||
        !Contains(entry.definition, {"county", "city", "district", "prefecture", "province", "township", " town",
                                     "banner", "autonomous", "village", "capital of"})) {
      continue;
    }
    places.push_back(entry);
    // 莘庄镇 names the place 莘庄 too, where CC-CEDICT has no entry of its own for it.
    const std::u32string points = DecodeUtf8(entry.text);
    // Three characters or more, so the name left after stripping has at least two.
    if (points.size() >= 3 && std::u32string_view(U"县市区镇乡村旗").find(points.back()) != std::u32string_view::npos) {
      CedictEntry bare = entry;
      bare.text = EncodeUtf8(points.substr(0, points.size() - 1));
      // The last syllable goes with the last character, keeping one syllable per character.
      bare.syllables.pop_back();
      // The bare name is added only where CC-CEDICT has no entry of any kind for that text.
      if (!texts.contains(bare.text)) places.push_back(std::move(bare));
    }
  }
  const auto index = IndexOf(*words);
  std::set<std::string> done;
  std::size_t changed = 0;
  for (const CedictEntry& entry : places) {
    if (!done.insert(entry.text).second) continue;  // the first entry of a text decides
    const std::u32string points = DecodeUtf8(entry.text);
    // The maintained word table keeps its readings (CC-CEDICT slips on a few places: 筠连
    // is Jūnlián), unless CC-CEDICT vouches for each character it reads differently.
    if (const auto known = index.find(entry.text); known != index.end()) {
      DictionaryWord& word = (*words)[known->second];
      // Starting false when the readings already match means an identical reading is never counted
      // as a change.
      bool allVouched = word.syllables != entry.syllables;
      for (std::size_t i = 0; i < points.size() && allVouched; ++i) {
        allVouched = word.syllables[i] == entry.syllables[i] || vouched(points, i, entry.syllables[i]);
      }
      if (allVouched) {
        word.syllables = entry.syllables;
        word.tag = PartOfSpeech::PlaceName;
        ++changed;
      }
      continue;
    }
    bool ownReading = false;
    bool commonCharacterChanges = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const auto single = index.find(EncodeUtf8(points.substr(i, 1)));
      // A character counts as read differently when the table has no single-character word for it,
      // or that word's first syllable differs.
      if (single != index.end() && (*words)[single->second].syllables[0] == entry.syllables[i]) continue;
      ownReading = true;
      // Only a character the table has, at least kCommonCharacter frequent, and not vouched for
      // sets this; a character missing from the table never does.
      commonCharacterChanges = commonCharacterChanges ||
                               (single != index.end() && (*words)[single->second].frequency >= kCommonCharacter &&
                                !vouched(points, i, entry.syllables[i]));
    }
    // Two characters side by side meet by chance in other text (他们信都没回 is no 信都):
    // such a place comes only when the character it reads differently is rare.
    if (!ownReading || (points.size() == 2 && commonCharacterChanges)) continue;
    // A word of the table that starts the place decides those characters (监利 | 市).
    bool agrees = true;
    for (std::size_t length = 2; length < points.size() && agrees; ++length) {
      const auto start = index.find(EncodeUtf8(points.substr(0, length)));
      // Each prefix of two up to n-1 characters that the table has must read like the start of the
      // place, or the place is dropped.
      agrees = start == index.end() || std::equal((*words)[start->second].syllables.begin(),
                                                  (*words)[start->second].syllables.end(), entry.syllables.begin());
    }
    if (!agrees) continue;
    // As rare as the rarest words: the place wins where its characters stand together.
    words->push_back({entry.text, entry.syllables, 1e-11, PartOfSpeech::PlaceName});
    // changed counts both readings replaced above and places added here.
    ++changed;
  }
  return changed;
}

std::size_t AddPersonNames(const std::vector<CedictEntry>& cedict, const std::vector<SurnameReading>& surnames,
                           std::vector<DictionaryWord>* words) {
  std::set<std::string> commonWords;
  for (const CedictEntry& entry : cedict) {
    if (!entry.proper) commonWords.insert(entry.text);
  }
  std::map<std::string, std::vector<std::string>, std::less<>> surnameReadings;
  for (const SurnameReading& surname : surnames) surnameReadings.emplace(surname.text, surname.syllables);
  const auto index = IndexOf(*words);
  std::size_t added = 0;
  for (const CedictEntry& entry : cedict) {
    // People already in the table, common words and definitions without a year are passed over.
    if (!entry.proper || entry.syllables.size() < 2 || commonWords.contains(entry.text) || index.contains(entry.text) ||
        !HasYear(entry.definition)) {
      continue;
    }
    const std::u32string points = DecodeUtf8(entry.text);
    // A two-character surname is tried before a one-character one. The break after the first match
    // means a name never falls back to a shorter surname.
    for (const std::size_t length : {std::size_t{2}, std::size_t{1}}) {
      // At least one character must follow the surname.
      if (points.size() <= length) continue;
      const auto surname = surnameReadings.find(EncodeUtf8(points.substr(0, length)));
      if (surname == surnameReadings.end()) continue;
      // Only a name whose surname is read as a surname, and differently from the
      // characters' own reading, changes what is said.
      const bool surnameReading = std::equal(surname->second.begin(), surname->second.end(), entry.syllables.begin());
      bool ownReading = false;
      for (std::size_t i = 0; i < length; ++i) {
        const auto single = index.find(EncodeUtf8(points.substr(i, 1)));
        // True when any surname character lacks a single-character word, or its first syllable
        // differs from the name's.
        ownReading = ownReading || single == index.end() || (*words)[single->second].syllables[0] != entry.syllables[i];
      }
      if (surnameReading && ownReading) {
        words->push_back({entry.text, entry.syllables, 1e-11, PartOfSpeech::PersonName});
        ++added;
      }
      break;
    }
  }
  return added;
}

void AddCharactersFromWords(std::vector<DictionaryWord>* words) {
  std::set<std::string> single;
  for (const DictionaryWord& word : *words) {
    // Characters that already have a word of their own get no new entry.
    if (CountCodePoints(word.text) == 1) single.insert(word.text);
  }
  std::map<std::string, std::map<std::string, double>> weights;
  for (const DictionaryWord& word : *words) {
    // Prefixed surname words are left out, so they add no weight to their characters.
    if (word.text.starts_with(kSurnamePrefix)) continue;
    const std::u32string points = DecodeUtf8(word.text);
    // Bounded by both sizes, so a word with fewer syllables than characters weighs in only for the
    // characters it covers.
    for (std::size_t i = 0; i < points.size() && i < word.syllables.size(); ++i) {
      const std::string character = EncodeUtf8(points.substr(i, 1));
      if (!single.contains(character)) weights[character][word.syllables[i]] += word.frequency;
    }
  }
  for (const auto& [character, readings] : weights) {
    std::string best;
    double bestWeight = 0;
    double total = 0;
    for (const auto& [syllable, weight] : readings) {
      total += weight;
      // Suppose 行 appears in a word read hang2 at frequency 0.3 and in one read xing2 at 0.5: best
      // is xing2 and the new word's frequency is their total, 0.8. Because the comparison is
      // strict, a tie keeps the syllable that comes first in map order.
      if (weight > bestWeight) best = syllable, bestWeight = weight;
    }
    words->push_back({character, {best}, total});
  }
}

}  // namespace lirato::service::mandarin
