// The progress line on standard error while a file is spoken, redrawn in place ("\r",
// then the line, then erase to its end), and the messages printed between redraws. It
// draws only when told the stream is a terminal; messages go out either way. Safe to call
// from the synthesising thread and from the thread that ticks the clock.
//
//   ProgressDisplay display(STDERR_FILENO, ::isatty(STDERR_FILENO) && !quiet, language);
//   display.Start("a.txt", 5);  ... display.Update(2, 5); ... display.End();
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "speech/message_language.h"

namespace lirato::cli {

class ProgressDisplay {
 public:
  ProgressDisplay(int fd, bool draw, Language language) : fd_(fd), draw_(draw), language_(language) {}

  // A new file: its name, its chunks, and the clock started.
  void Start(std::string name, int32_t total);
  // Chunks done so far (the total as the synthesis counts it).
  void Update(int32_t done, int32_t total);
  // Redraws with the time now, so that the elapsed time moves between chunks.
  void Tick();
  // Clears the line; the file is done.
  void End();
  // Writes message (whole lines) on a clear line, then the progress line again.
  void Say(std::string_view message);

 private:
  void DrawLocked();
  void ClearLocked();
  void WriteLocked(std::string_view bytes);

  std::mutex mutex_;
  const int fd_;
  const bool draw_;
  const Language language_;
  bool active_ = false;
  bool shown_ = false;
  std::string name_;
  std::string drawn_;  // the line on the terminal now
  int32_t done_ = 0;
  int32_t total_ = 0;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace lirato::cli
