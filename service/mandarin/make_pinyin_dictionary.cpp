// Build step: turns the pinyin data package's word table (JSON, words -> ["pin yin with
// tone marks", frequency]) into the service's binary dictionary table.
//
//   make_pinyin_dictionary complete.json pinyin.dict
//
// Words whose syllable count differs from their character count are left out (the
// front-end needs one syllable per character). A character that occurs only inside words
// gets an entry of its own: its reading weighted by the frequencies of those words.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "service/mandarin/pinyin_dictionary.h"
#include "service/mandarin/pinyin_syllable.h"
#include "service/protocol/utf8.h"

namespace {

using lirato::service::mandarin::DictionaryWord;

class JsonReader {
 public:
  explicit JsonReader(std::string text) : text_(std::move(text)) {}

  bool Skip(char expected) {
    SkipSpace();
    if (at_ >= text_.size() || text_[at_] != expected) return false;
    ++at_;
    return true;
  }
  bool Peek(char expected) {
    SkipSpace();
    return at_ < text_.size() && text_[at_] == expected;
  }
  bool String(std::string* out) {
    out->clear();
    if (!Skip('"')) return false;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c == 'u' && at_ + 4 <= text_.size()) {
          lirato::service::AppendUtf8(static_cast<char32_t>(std::stoul(text_.substr(at_, 4), nullptr, 16)), out);
          at_ += 4;
          continue;
        }
      }
      out->push_back(c);
    }
    return Skip('"');
  }
  bool Number(double* out) {
    SkipSpace();
    std::size_t used = 0;
    try {
      *out = std::stod(text_.substr(at_, 32), &used);
    } catch (...) {
      return false;
    }
    at_ += used;
    return true;
  }

 private:
  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) ++at_;
  }
  std::string text_;
  std::size_t at_ = 0;
};

std::vector<std::string> Split(const std::string& reading) {
  std::vector<std::string> parts;
  std::istringstream in(reading);
  for (std::string part; in >> part;) parts.push_back(part);
  return parts;
}

bool ReadWords(const std::string& json, std::vector<DictionaryWord>* words, std::string* error) {
  JsonReader in(json);
  if (!in.Skip('{')) return *error = "expected an object", false;
  std::string word;
  std::string reading;
  std::size_t skipped = 0;
  while (!in.Peek('}')) {
    double frequency = 0;
    if (!in.String(&word) || !in.Skip(':') || !in.Skip('[') || !in.String(&reading) || !in.Skip(',') ||
        !in.Number(&frequency) || !in.Skip(']')) {
      return *error = "malformed entry after \"" + word + "\"", false;
    }
    DictionaryWord entry{word, {}, frequency};
    bool good = true;
    for (const std::string& marked : Split(reading)) {
      const auto syllable = lirato::service::mandarin::ToneDigitSyllable(marked);
      good = good && syllable.has_value();
      if (syllable) entry.syllables.push_back(*syllable);
    }
    if (good && entry.syllables.size() == lirato::service::CountCodePoints(word)) {
      words->push_back(std::move(entry));
    } else {
      ++skipped;
    }
    if (!in.Skip(',')) break;
  }
  if (!in.Skip('}')) return *error = "expected the end of the object", false;
  std::cerr << "make_pinyin_dictionary: " << words->size() << " words, " << skipped
            << " left out (syllables do not match the characters)\n";
  return true;
}

// Entries for characters that occur only inside words.
void AddCharactersFromWords(std::vector<DictionaryWord>* words) {
  std::map<std::string, bool> single;
  for (const DictionaryWord& word : *words) {
    if (lirato::service::CountCodePoints(word.text) == 1) single[word.text] = true;
  }
  std::map<std::string, std::map<std::string, double>> weights;
  for (const DictionaryWord& word : *words) {
    const std::u32string points = lirato::service::DecodeUtf8(word.text);
    for (std::size_t i = 0; i < points.size(); ++i) {
      const std::string character = lirato::service::EncodeUtf8(points.substr(i, 1));
      if (!single.contains(character)) weights[character][word.syllables[i]] += word.frequency;
    }
  }
  for (const auto& [character, readings] : weights) {
    std::string best;
    double bestWeight = 0;
    double total = 0;
    for (const auto& [syllable, weight] : readings) {
      total += weight;
      if (weight > bestWeight) best = syllable, bestWeight = weight;
    }
    words->push_back({character, {best}, total});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_pinyin_dictionary WORDS.json OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "make_pinyin_dictionary: cannot read " << argv[1]
              << " (run scripts/install-deps.sh, which fetches it)\n";
    return 1;
  }
  std::ostringstream json;
  json << in.rdbuf();
  std::vector<DictionaryWord> words;
  std::string error;
  if (!ReadWords(json.str(), &words, &error)) {
    std::cerr << "make_pinyin_dictionary: " << argv[1] << ": " << error << "\n";
    return 1;
  }
  AddCharactersFromWords(&words);
  const std::string table = lirato::service::mandarin::SerializeDictionary(std::move(words));
  const std::string temporary = std::string(argv[2]) + ".tmp";
  std::ofstream(temporary, std::ios::binary) << table;
  if (std::rename(temporary.c_str(), argv[2]) != 0) {
    std::cerr << "make_pinyin_dictionary: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
