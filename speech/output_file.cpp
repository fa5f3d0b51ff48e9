/*
 * Writes audio either to a file the object opens or to a copy of a caller's descriptor. Reserve
 * finds an unused name by trying numbered paths with O_EXCL, while Open and Create open a given
 * path. ForDescriptor marks the copy a stream when it cannot seek or appends. Seekable files allow
 * writes at an offset and truncation, and roll back a failed write; streams only count the bytes
 * written. Remove deletes the file only when it was opened by path and that path still names the
 * same file.
 */
#include "speech/output_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/code_page.h"

namespace lirato {

std::string DirectoryWithoutTrailingSeparator(std::string_view directory) {
  while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
  return std::string(directory);
}

std::string OutputFilePath(std::string_view folder, const DateTime& when, int32_t attempt,
                           std::string_view extension) {
  // Only the date and time are GBK text; the folder goes to the file system as it came.
  std::string path(folder);
  // Attempt 1 gives folder/yuyin followed by the date and time and then .mp3; attempt 2 inserts
  // "(2)" before the dot.
  path += "/yuyin";
  path += AnsiToUtf8(DateTimeToText(when)).str();
  if (attempt > 1) path += "(" + std::to_string(attempt) + ")";
  path += ".";
  path += extension;
  return path;
}

OutputFile::~OutputFile() { Close(); }

// fd_ is exchanged so that the moved-from object no longer closes the descriptor.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      error_(other.error_),
      path_(std::move(other.path_)),
      adopted_(other.adopted_),
      stream_(other.stream_),
      streamed_(other.streamed_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    // This object's own descriptor is closed first, so it is not lost when replaced.
    Close();
    fd_ = std::exchange(other.fd_, -1);
    error_ = other.error_;
    path_ = std::move(other.path_);
    adopted_ = other.adopted_;
    stream_ = other.stream_;
    streamed_ = other.streamed_;
  }
  return *this;
}

OutputFile OutputFile::Reserve(std::string_view folder, const DateTime& when, int32_t maxAttempts,
                               std::string_view extension) {
  OutputFile file;
  // Starts as EEXIST, so a maxAttempts of 0 or less returns a file without a descriptor and with
  // EEXIST.
  file.error_ = EEXIST;
  for (int32_t attempt = 1; attempt <= maxAttempts; ++attempt) {
    file.path_ = OutputFilePath(folder, when, attempt, extension);
    // O_EXCL makes creation fail on an existing name in one step, so two callers never get the
    // same file.
    file.fd_ = ::open(file.path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file.fd_ >= 0) {
      file.error_ = 0;
      return file;
    }
    file.error_ = errno;
    // Any other error, such as a missing folder, ends the search, since another number would fail
    // the same way.
    if (file.error_ != EEXIST) break;
  }
  return file;
}

// Open truncates an existing file, while Create fails if the file exists.
bool OutputFile::Open(std::string path) { return OpenPath(std::move(path), O_TRUNC); }

bool OutputFile::Create(std::string path) { return OpenPath(std::move(path), O_EXCL); }

bool OutputFile::OpenPath(std::string path, int mode) {
  Close();
  path_ = std::move(path);
  adopted_ = false;
  stream_ = false;
  // An empty path is reported as ENOENT without calling open.
  if (path_.empty()) {
    error_ = ENOENT;
    return false;
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | mode | O_CLOEXEC, 0666);
  error_ = fd_ >= 0 ? 0 : errno;
  return fd_ >= 0;
}

OutputFile OutputFile::ForDescriptor(int fd, std::string name) {
  OutputFile file;
  file.path_ = std::move(name);
  file.adopted_ = true;
  // A duplicate, so closing this object leaves the caller's descriptor open; the copy is
  // close-on-exec.
  file.fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (file.fd_ < 0) {
    file.error_ = errno;
    return file;
  }
  // With O_APPEND every write lands at the end, pwrite included: sizes written back into a
  // header would go to the end instead.
  const int flags = ::fcntl(file.fd_, F_GETFL);
  // lseek fails on pipes and sockets; a failing F_GETFL also counts as a stream.
  file.stream_ = ::lseek(file.fd_, 0, SEEK_CUR) < 0 || flags < 0 || (flags & O_APPEND) != 0;
  return file;
}

int64_t OutputFile::Size() const {
  // Streams report streamed_, since fstat gives no file length for them.
  if (fd_ >= 0 && stream_) return streamed_;
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) return -1;
  return static_cast<int64_t>(status.st_size);
}

bool OutputFile::MoveToEnd() {
  if (fd_ < 0) return false;
  if (stream_) return true;
  // Moves to the end so that later writes follow what is already in the file.
  if (::lseek(fd_, 0, SEEK_END) >= 0) return true;
  error_ = errno;
  return false;
}

bool OutputFile::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  if (bytes.empty()) return true;
  if (stream_) return WriteToStream(bytes);
  // The position before writing is kept so that a failed write can be cut back to it.
  const off_t before = ::lseek(fd_, 0, SEEK_CUR);
  if (before < 0) {
    error_ = errno;
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that accepts nothing is treated as the disk being full.
      error_ = written < 0 ? errno : ENOSPC;
      // Half a reply would leave an MP3 that breaks off mid-frame; drop what went in.
      if (::ftruncate(fd_, before) == 0) ::lseek(fd_, before, SEEK_SET);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

bool OutputFile::WriteToStream(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    // Only bytes the write accepted are counted, so Size stays exact when a stream write fails
    // partway.
    streamed_ += written;
  }
  return true;
}

bool OutputFile::WriteAt(int64_t offset, std::string_view bytes) {
  if (fd_ < 0) return false;
  if (stream_) {
    // A stream has no offsets, so it fails with ESPIPE, the error lseek gives on a pipe.
    error_ = ESPIPE;
    return false;
  }
  while (!bytes.empty()) {
    // pwrite leaves the file position alone, so later Write calls continue from where they were.
    const ssize_t written = ::pwrite(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error_ = written < 0 ? errno : ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

bool OutputFile::TruncateTo(int64_t length) {
  if (fd_ < 0) return false;
  if (stream_) {
    error_ = ESPIPE;
    return false;
  }
  if (::ftruncate(fd_, static_cast<off_t>(length)) == 0) return true;
  error_ = errno;
  return false;
}

bool OutputFile::Close() {
  if (fd_ < 0) return true;
  // fd_ becomes -1 whatever close returns, so a failed close is not retried and a second Close
  // returns true.
  if (::close(std::exchange(fd_, -1)) == 0) return true;
  error_ = errno;
  return false;
}

void OutputFile::Remove() {
  if (fd_ < 0) return;
  // An adopted descriptor is only closed; its name belongs to the caller and is not removed.
  if (adopted_) {
    Close();
    return;
  }
  struct stat opened {};
  struct stat named {};
  // Compares the device and inode of the open file with what the path names now, so a regular file
  // that was replaced or renamed at that path is not unlinked.
  const bool same = ::fstat(fd_, &opened) == 0 && ::stat(path_.c_str(), &named) == 0 && S_ISREG(opened.st_mode) &&
                    opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  Close();
  if (same) ::unlink(path_.c_str());
}

}  // namespace lirato
