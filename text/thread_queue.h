// Private to text/: the calling thread's message queue as the pause sees it, so that it
// can wait on the queue's wake-up descriptor next to its own timer.
//
//   const int wakeup = WakeupFd(CurrentThreadQueue());   // readable after a post
#pragma once

namespace lirato {

struct ThreadQueue;

// The calling thread's queue, made and registered on first use.
[[nodiscard]] ThreadQueue& CurrentThreadQueue();
// A descriptor that turns readable when a message is posted to queue (an eventfd; it is
// reset by ProcessPendingEvents); -1 when none could be made.
[[nodiscard]] int WakeupFd(const ThreadQueue& queue);

}  // namespace lirato
