// A folder the process cannot write: a read-only bind mount of itself, or, where mounting
// is not allowed, its write permission taken away (which binds only an unprivileged user).
//
//   const ReadOnlyFolder readOnly(folder);
//   LIRATO_NEEDS_PRIVILEGE(readOnly.Unavailable().empty(), readOnly.Unavailable());
#pragma once

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace lirato::testing {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
    const char* path = folder.c_str();
    if (::mount(path, path, nullptr, MS_BIND, nullptr) == 0) {
      mounted_ = true;
      if (::mount(nullptr, path, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) reason_ = std::strerror(errno);
    } else if (::geteuid() != 0) {
      chmodded_ = ::chmod(path, 0555) == 0;
    } else {
      reason_ = std::string("cannot bind-mount as root here: ") + std::strerror(errno);
    }
  }
  ~ReadOnlyFolder() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
    if (chmodded_) ::chmod(folder_.c_str(), 0755);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  // Empty when the folder is read-only now; otherwise why it could not be made so.
  [[nodiscard]] std::string Unavailable() const {
    if (!reason_.empty()) return reason_;
    return ::access(folder_.c_str(), W_OK) == 0 ? "the folder is still writable" : "";
  }
  // The cause a write into it meets: EROFS under the mount, EACCES without it.
  [[nodiscard]] int WriteError() const { return mounted_ ? EROFS : EACCES; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  bool chmodded_ = false;
  std::string reason_;
};

}  // namespace lirato::testing
