/*
 * Finds the program's directory (the executable's link, else the working directory, trailing
 * slashes stripped) and claims a new output file there: names join "yuyin", the time text and,
 * after the first attempt, a "(n)" suffix.
 */
#include "app/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "text/code_page.h"

namespace lirato {

std::string DirectoryWithoutTrailingSeparator(std::string_view directory) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory);
}

std::string ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return DirectoryWithoutTrailingSeparator(std::filesystem::current_path(error).string());
  return DirectoryWithoutTrailingSeparator(exe.parent_path().string());
}

std::string OutputFilePath(std::string_view programDirectory, const DateTime& when, int32_t attempt) {
  std::string path(programDirectory);
  path += "/yuyin";
  path += AnsiToUtf8(DateTimeToText(when)).str();
  if (attempt > 1) path += "(" + std::to_string(attempt) + ")";
  path += ".mp3";
  return path;
}

ReservedFile ReserveOutputFile(std::string_view programDirectory, const DateTime& when, int32_t maxAttempts) {
  int lastError = EEXIST;
  for (int32_t attempt = 1; attempt <= maxAttempts; ++attempt) {
    std::string path = OutputFilePath(programDirectory, when, attempt);
    // O_EXCL makes an existing name fail with EEXIST, so the returned path is always a file this
    // call created, closed while still empty.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return {.path = std::move(path)};
    }
    lastError = errno;
    // Other errors stop the attempts at once; with no attempts at all, EEXIST is reported.
    if (lastError != EEXIST) break;
  }
  ReservedFile failed;
  failed.error = lastError;
  return failed;
}

}  // namespace lirato
