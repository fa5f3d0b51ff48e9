/*
 * Reads a small secret file through one descriptor. fstat runs on that same descriptor, so the
 * checks judge exactly the file that is read. Non-regular files and files open to group or others
 * are refused, then bytes are read up to a limit. Descriptor closes the file on each early return.
 */
#include "service/protocol/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lirato::service {
namespace {

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  [[nodiscard]] int get() const { return fd_; }

 private:
  int fd_;
};

// Gives the permission bits as four octal digits for the error text, e.g. mode 0100644 gives
// "0644".
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

std::optional<std::string> ReadPrivateFile(const std::string& path, std::string_view what, std::size_t maxBytes,
                                           std::string* error) {
  const std::string named = std::string(what) + " " + path;
  // Non-blocking, so that a FIFO or a device given by mistake is refused, not waited on.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (file.get() < 0) {
    *error = "cannot read the " + named + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    *error = "cannot read the " + named + ": " + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    *error = "the " + named + " is a directory; it must be a file";
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    *error = "the " + named + " is not a regular file";
    return std::nullopt;
  }
  // Any group or other rwx bit fails, e.g. 0640 or 0604; 0600 and 0400 pass.
  if ((status.st_mode & 077) != 0) {
    *error = "the " + named + " is open to group or others (mode " + Octal(status.st_mode) +
             "); it must be readable by its owner alone: chmod 600 " + path;
    return std::nullopt;
  }
  const auto tooLarge = [&] {
    *error = "the " + named + " holds more than " + std::to_string(maxBytes) + " bytes";
    return std::nullopt;
  };
  // This is an early refusal from the size fstat reports; the read loop still enforces the limit.
  if (static_cast<std::size_t>(status.st_size) > maxBytes) return tooLarge();
  // One byte past the limit, in case the file grew after fstat.
  std::string bytes(maxBytes + 1, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
    // A read interrupted by a signal is retried rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = "cannot read the " + named + ": " + std::strerror(errno);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Reading stops once maxBytes + 1 bytes are in, so a file that grew past the limit is caught
  // here: with maxBytes 4096, reading 4097 bytes means too large.
  if (got > maxBytes) return tooLarge();
  bytes.resize(got);
  return bytes;
}

}  // namespace lirato::service
