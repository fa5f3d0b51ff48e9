// A message queue per thread, so that a thread that waits (DelayWithMessagePump) can
// still run work that other threads post to it. A message is a callable or a quit
// request; a quit request stays queued for the thread's own loop.
//
//   ThreadId worker = CurrentThreadId();           // on the worker
//   PostToThread(worker, [] { ... });              // from any thread
//   ProcessPendingEvents();                        // on the worker: runs it
#pragma once

#include <cstdint>
#include <functional>

namespace lirato {

using ThreadId = uint64_t;

// The calling thread's id for posting; its queue is made on first use.
[[nodiscard]] ThreadId CurrentThreadId();
// Queues message on the thread's queue and wakes a pause there. False when the thread has no queue
// (it never called CurrentThreadId, ProcessPendingEvents or DelayWithMessagePump) or has ended.
bool PostToThread(ThreadId thread, std::function<void()> message);
// Queues a quit request on the thread's queue.
bool PostQuitToThread(ThreadId thread);
// Runs the calling thread's queued messages in order and returns without waiting; stops
// at a quit request and leaves it queued.
void ProcessPendingEvents();
// True when a quit request waits at the head of the calling thread's queue.
[[nodiscard]] bool QuitPending();

}  // namespace lirato
