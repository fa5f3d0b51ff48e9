// The audio file of one job: its name ("yuyin" + local date and time + ".mp3", ".pcm" or
// ".wav" in a folder, "(2)", "(3)", ... before the dot when the name is taken) and the one
// open file that owns it. The folder is taken as the file system's own bytes and never
// converted; only the date-time text is GBK, written as UTF-8. A failed write is cut back
// off, so the file never ends in half a reply, and Remove only ever deletes the very file
// this object opened.
//
//   OutputFile file = OutputFile::Reserve("/home/søren/Musik", {2019, 9, 5, 14, 7, 9});
//   // file.path() == "/home/søren/Musik/yuyin2019年9月5日14时7分9秒.mp3"
//   if (file.IsOpen() && file.MoveToEnd() && file.Write(reply.view())) ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/date_time_text.h"

namespace lirato {

// The directory without its trailing separators; the root "/" gives "", so that
// "" + "/yuyin..." names a file in the root.
[[nodiscard]] std::string DirectoryWithoutTrailingSeparator(std::string_view directory);

// folder + "/yuyin" + DateTimeToText(when) + "." + extension; attempt 2 and later put
// "(attempt)" before the dot. folder's bytes stand unchanged; the rest is UTF-8.
[[nodiscard]] std::string OutputFilePath(std::string_view folder, const DateTime& when, int32_t attempt = 1,
                                         std::string_view extension = "mp3");

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates and opens the first of OutputFilePath(folder, when, 1), (..., 2), ... that does
  // not exist yet, exclusively, so that no existing file is ever truncated. Gives up after
  // maxAttempts, or at the first failure other than a taken name; the result is then closed
  // and error() holds the cause.
  [[nodiscard]] static OutputFile Reserve(std::string_view folder, const DateTime& when, int32_t maxAttempts = 9999,
                                          std::string_view extension = "mp3");

  // Creates path (the file system's own bytes), or truncates it when it exists. False when
  // the file cannot be opened; the object then stays closed and error() holds the cause.
  bool Open(std::string path);
  // Creates path only when nothing stands there yet; EEXIST in error() when something does.
  bool Create(std::string path);
  // An already open descriptor (standard output), duplicated so that this object owns its
  // own; name is what path() shows. One that cannot seek, or that appends whatever the
  // position, is a stream: written in order only, never cut back or rewritten, and never
  // removed (Remove only closes it). Closed, with error() set, when fd cannot be duplicated.
  [[nodiscard]] static OutputFile ForDescriptor(int fd, std::string name);
  [[nodiscard]] bool IsOpen() const { return fd_ >= 0; }
  // The path as the file system saw it; empty before any Open or Reserve.
  [[nodiscard]] const std::string& path() const { return path_; }
  // errno of the latest failed step; 0 when none failed.
  [[nodiscard]] int error() const { return error_; }
  // False for a stream (ForDescriptor), which takes bytes in order only.
  [[nodiscard]] bool Seekable() const { return !stream_; }
  // Bytes in the file now (for a stream: bytes written through this object); -1 when closed.
  [[nodiscard]] int64_t Size() const;

  // Moves the write position to the current end of the file. False when closed or on failure.
  bool MoveToEnd();
  // Writes bytes at the write position. On failure (disk full, file too large) the file is
  // cut back to its length before the call and false is returned; a stream cannot be cut
  // back, so a part of bytes may have gone out. Empty bytes: true.
  bool Write(std::string_view bytes);
  // Writes bytes at offset without moving the write position; false when closed, for a
  // stream (ESPIPE) or on failure (then bytes may stand there in part).
  bool WriteAt(int64_t offset, std::string_view bytes);
  // Cuts the file to length bytes. False when closed or on failure.
  bool TruncateTo(int64_t length);
  // Sets error() to error, so that a step that failed earlier stays the named cause after
  // a repair that followed it.
  void KeepError(int error) { error_ = error; }
  // Closes the file; the file stays. False when the close reported a failure.
  bool Close();
  // Closes the file and deletes it, provided its path still names the regular file that
  // was opened and the file is not ForDescriptor's. Does nothing when closed.
  void Remove();

 private:
  // Open and Create: path opened for writing with O_TRUNC or O_EXCL.
  bool OpenPath(std::string path, int mode);
  bool WriteToStream(std::string_view bytes);

  int fd_ = -1;
  int error_ = 0;
  std::string path_;
  bool adopted_ = false;    // the name is not this object's to delete
  bool stream_ = false;
  int64_t streamed_ = 0;    // bytes written to a stream
};

}  // namespace lirato
