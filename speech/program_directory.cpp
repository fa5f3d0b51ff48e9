/*
 * Finds the running executable's folder by reading the /proc/self/exe link, trimmed of trailing
 * separators.
 */
#include "speech/program_directory.h"

#include <filesystem>
#include <system_error>

#include "speech/output_file.h"

namespace lirato {

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  // Unreadable link: the working folder, trimmed the same way.
  if (error) return DirectoryWithoutTrailingSeparator(std::filesystem::current_path(error).string());
  return DirectoryWithoutTrailingSeparator(exe.parent_path().string());
}

}  // namespace lirato
