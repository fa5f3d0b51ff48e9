#include "speech/save_folder.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "speech/output_file.h"

namespace lirato {

std::string SaveFolderPath(std::string_view typed, std::string_view home) {
  if (!typed.empty() && typed.front() == '/') return DirectoryWithoutTrailingSeparator(typed);
  if (typed == "~") return DirectoryWithoutTrailingSeparator(home);
  if (typed.starts_with("~/")) typed.remove_prefix(2);
  std::string path = DirectoryWithoutTrailingSeparator(home);
  path += '/';
  path += typed;
  return DirectoryWithoutTrailingSeparator(path);
}

int MakeSaveFolder(const std::string& folder) {
  const std::string path = folder.empty() ? "/" : folder;
  std::error_code error;
  std::filesystem::create_directories(path, error);
  std::error_code statError;
  if (std::filesystem::is_directory(path, statError)) return 0;
  // create_directories says EEXIST when a file holds the name; the user needs to hear that
  // this is no folder, not that a name is taken.
  if (!error || error.value() == EEXIST) return ENOTDIR;
  return error.value();
}

}  // namespace lirato
