// OutputFile: the audio file of one job, open for writing raw bytes and shared with other
// readers and writers. A failed write is cut back off, so the file never ends in half a
// reply, and Remove only ever deletes the very file this object opened.
//
//   OutputFile file;
//   if (file.Open(path) && file.MoveToEnd() && file.Write(reply.view())) ...
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "text/text.h"

namespace lirato {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates path, or truncates it when it exists. path is GBK; the file system gets its
  // UTF-8 form. False when the file cannot be opened; the object then stays closed.
  bool Open(const Text& path);
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // Moves the write position to the current end of the file. False when closed or on failure.
  bool MoveToEnd();
  // Writes bytes at the write position. On failure (disk full, file too large) the file is
  // cut back to its length before the call and false is returned. Empty bytes: true.
  bool Write(std::string_view bytes);
  // Closes the file; the file stays. False when the close reported a failure.
  bool Close();
  // Closes the file and deletes it, provided its path still names the regular file that
  // was opened. Does nothing when closed.
  void Remove();

 private:
  int fd_ = -1;
  std::string path_;  // as the file system saw it
};

}  // namespace lirato
