/*
 * Finds the dictionary table, builds one front-end over it for the whole process, and runs a
 * front-end over the lines of a stream. ProcessFrontEnd keeps the dictionary and the front-end in
 * function-local statics.
 */
#include "service/mandarin/process_front_end.h"

#include <filesystem>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <system_error>

namespace lirato::service::mandarin {

std::string DictionaryPath() {
  // An installed service reads the table installed beside it; one in a build tree, the tree's.
  std::error_code error;
  // /proc/self/exe names the running program on Linux. When it cannot be read, or no file sits
  // beside the program, the build's path is used.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed = program.parent_path() / LIRATO_INSTALLED_PINYIN_DICTIONARY;
    if (std::filesystem::is_regular_file(installed, error)) return installed.lexically_normal().string();
  }
  return LIRATO_PINYIN_DICTIONARY_FILE;
}

const MandarinFrontEnd* ProcessFrontEnd(std::string* error) {
  // Declared before frontEnd, so it is built first and destroyed after the front-end made over it.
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
