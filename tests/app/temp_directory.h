// A fresh directory under the system's temporary folder, removed with its content.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace lirato::testing {

// TempDirectory owns one newly made directory for as long as the object lives; copying is deleted
// so that only one destructor removes it.
class TempDirectory {
 public:
  TempDirectory() {
    // mkdtemp rewrites the trailing six X characters in place and creates the directory, which is
    // why the pattern is a modifiable std::string passed through data().
    std::string pattern = (std::filesystem::temp_directory_path() / "lirato-app-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDirectory() {
    std::error_code error;
    // The error_code overload reports failure through error instead of throwing, so the destructor
    // cannot throw.
    std::filesystem::remove_all(path_, error);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  // Binary mode returns the bytes unchanged, line endings included.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

}  // namespace lirato::testing
