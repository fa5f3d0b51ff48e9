#include "app/output_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <system_error>

#include "speech/output_file.h"

namespace lirato {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) return entry->pw_dir;
  return {};
}

bool FolderIsWritable(const std::string& folder) {
  // "" is the root, as ProgramDirectory gives it.
  const std::string path = folder.empty() ? "/" : folder;
  std::error_code error;
  // access() asks the kernel with the process's own rights: it sees read-only mounts and
  // permissions alike.
  return std::filesystem::is_directory(path, error) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string ChooseOutputFolder(const std::string& programDirectory, const std::string& musicFolder,
                               const std::string& homeFolder) {
  if (FolderIsWritable(programDirectory)) return programDirectory;
  if (!musicFolder.empty()) {
    std::error_code error;
    std::filesystem::create_directories(musicFolder, error);
    if (FolderIsWritable(musicFolder)) return DirectoryWithoutTrailingSeparator(musicFolder);
  }
  return DirectoryWithoutTrailingSeparator(homeFolder);
}

}  // namespace lirato
