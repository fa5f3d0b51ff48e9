/*
 * Draws a one-line progress display in place on a descriptor and writes messages between redraws.
 * Every public call takes one mutex, so the synthesis thread's Update and a clock thread's Tick
 * never mix their bytes. The *Locked helpers expect that mutex held. Start arms the line for a
 * file and End clears and disarms it. shown_ and drawn_ remember what is on screen now.
 */
#include "cli/progress_display.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "cli/progress_line.h"

namespace lirato::cli {
namespace {

constexpr std::string_view kEraseToEnd = "\x1B[K";

}  // namespace

void ProgressDisplay::Start(std::string name, int32_t total) {
  const std::lock_guard lock(mutex_);
  name_ = std::move(name);
  done_ = 0;
  total_ = total;
  started_ = std::chrono::steady_clock::now();
  active_ = true;
  DrawLocked();
}

void ProgressDisplay::Update(int32_t done, int32_t total) {
  const std::lock_guard lock(mutex_);
  done_ = done;
  total_ = total;
  DrawLocked();
}

void ProgressDisplay::Tick() {
  const std::lock_guard lock(mutex_);
  DrawLocked();
}

void ProgressDisplay::End() {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  active_ = false;
}

void ProgressDisplay::Say(std::string_view message) {
  const std::lock_guard lock(mutex_);
  ClearLocked();
  WriteLocked(message);
  DrawLocked();
}

void ProgressDisplay::DrawLocked() {
  // With drawing off, Say still writes its message; only the progress line is skipped.
  if (!draw_ || !active_) return;
  winsize size{};
  // A failed size query, as when fd_ is no terminal, gives 0 columns, which ProgressLine takes as
  // no width limit.
  const int columns = ::ioctl(fd_, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::string line = ProgressLine(language_, name_, done_, total_, elapsed, columns);
  // The clock ticks faster than the seconds it shows.
  if (shown_ && line == drawn_) return;
  // The carriage return goes back to column 0, and the erase clears what a longer earlier line
  // left behind.
  WriteLocked("\r" + line + std::string(kEraseToEnd));
  drawn_ = std::move(line);
  shown_ = true;
}

void ProgressDisplay::ClearLocked() {
  if (!shown_) return;
  WriteLocked("\r" + std::string(kEraseToEnd));
  shown_ = false;
}

void ProgressDisplay::WriteLocked(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A zero or failed write ends the output silently, and the rest of the bytes is dropped.
    if (written <= 0) return;  // nowhere left to say anything
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace lirato::cli
