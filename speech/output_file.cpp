#include "speech/output_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/code_page.h"

namespace lirato {

OutputFile::~OutputFile() { Close(); }

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

bool OutputFile::Open(const Text& path) {
  Close();
  path_ = AnsiToUtf8(path).str();
  if (path_.empty()) return false;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

bool OutputFile::MoveToEnd() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0; }

bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (bytes.empty()) return true;
  const off_t before = ::lseek(fd_, 0, SEEK_CUR);
  if (before < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // Half a reply would leave an MP3 that breaks off mid-frame; drop what went in.
      if (::ftruncate(fd_, before) == 0) ::lseek(fd_, before, SEEK_SET);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(std::exchange(fd_, -1));
  return result == 0;
}

void OutputFile::Remove() {
  if (fd_ < 0) return;
  struct stat opened {};
  struct stat named {};
  const bool same = ::fstat(fd_, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && S_ISREG(opened.st_mode) &&
                    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  Close();
  if (same) ::unlink(path_.c_str());
}

}  // namespace lirato
