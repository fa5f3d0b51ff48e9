#include "text/pacing_delay.h"

#include <poll.h>
#include <sys/timerfd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>

#include "text/message_queue.h"
#include "text/thread_queue.h"
#include "text/unique_fd.h"

namespace lirato {
namespace {

double MillisecondsPerUnit(int64_t unit) {
  switch (unit) {
    case 0:
      return 1;
    case 1:
      return 1000;
    case 2:
      return 60000;
    case 3:
      return 3600000;
    default:
      return static_cast<double>(unit);
  }
}

// The pause in 100-nanosecond intervals, truncated toward zero and kept within 64 bits.
int64_t DueTicks(int32_t amount, int64_t unit) {
  const double ticks = std::trunc(static_cast<double>(amount) * MillisecondsPerUnit(unit) * 10000.0);
  if (ticks >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (ticks <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(ticks);
}

UniqueFd ArmTimer(int64_t ticks) {
  UniqueFd timer(::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK));
  if (!timer.valid()) return timer;
  itimerspec due{};
  due.it_value.tv_sec = static_cast<time_t>(ticks / 10'000'000);
  due.it_value.tv_nsec = static_cast<long>(ticks % 10'000'000) * 100;
  if (::timerfd_settime(timer.get(), 0, &due, nullptr) != 0) return UniqueFd();
  return timer;
}

// Without a timer the pause still ends: wait on the queue alone with a bounded timeout,
// measured against the monotonic clock.
void WaitWithoutTimer(int64_t ticks, int wakeup) {
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  const auto room = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::time_point::max() - now).count();
  const auto deadline = ticks >= room / 100 ? Clock::time_point::max() : now + std::chrono::nanoseconds(ticks * 100);
  for (;;) {
    const auto left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) return;
    // Round up, so the last wait does not end a fraction of a millisecond early and spin.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    pollfd fd{wakeup, POLLIN, 0};
    const int ready = ::poll(&fd, 1, static_cast<int>(std::min<int64_t>(ms, 1'000'000)));
    if (ready < 0 && errno != EINTR) return;
    if (ready > 0) ProcessPendingEvents();
    if (QuitPending()) return;
  }
}

}  // namespace

bool DelayWithMessagePump(int32_t amount, int64_t unit) {
  // A due time of zero or less has passed already, so the delay ends at once.
  const int64_t ticks = DueTicks(amount, unit);
  if (ticks <= 0) return true;
  // A thread asked to quit has nothing left to wait for; the request stays for its loop.
  ProcessPendingEvents();
  if (QuitPending()) return true;
  const int wakeup = WakeupFd(CurrentThreadQueue());
  const UniqueFd timer = ArmTimer(ticks);
  if (!timer.valid()) {
    WaitWithoutTimer(ticks, wakeup);
    return true;
  }
  pollfd fds[2] = {{timer.get(), POLLIN, 0}, {wakeup, POLLIN, 0}};
  for (;;) {
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return true;  // a wait that cannot be made ends the pause rather than spinning
    }
    if (fds[0].revents != 0) return true;
    if (fds[1].revents != 0) {
      ProcessPendingEvents();
      if (QuitPending()) return true;
    }
  }
}

}  // namespace lirato
