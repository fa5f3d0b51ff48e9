#include "service/mandarin/process_front_end.h"

#include <istream>
#include <memory>
#include <optional>
#include <ostream>

namespace lirato::service::mandarin {

std::string DictionaryPath() { return LIRATO_PINYIN_DICTIONARY_FILE; }

const MandarinFrontEnd* ProcessFrontEnd(std::string* error) {
  static std::optional<PinyinDictionary> dictionary;
  static std::unique_ptr<MandarinFrontEnd> frontEnd;
  if (frontEnd) return frontEnd.get();
  dictionary = PinyinDictionary::Open(DictionaryPath(), error);
  if (!dictionary) return nullptr;
  frontEnd = std::make_unique<MandarinFrontEnd>(*dictionary);
  return frontEnd.get();
}

void PrintPinyinLines(const MandarinFrontEnd& frontEnd, std::istream& in, std::ostream& out) {
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out << PinyinLine(frontEnd.Read(line)) << '\n';
  }
  out.flush();
}

}  // namespace lirato::service::mandarin
