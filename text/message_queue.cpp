#include "text/message_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "text/thread_queue.h"
#include "text/unique_fd.h"

namespace lirato {
namespace {

struct Message {
  std::function<void()> run;
  bool quit = false;
};

}  // namespace

struct ThreadQueue {
  std::mutex mutex;
  std::deque<Message> messages;
  UniqueFd wakeup{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};

  void Wake() const {
    if (!wakeup.valid()) return;
    const uint64_t one = 1;
    // A full counter still wakes the reader, so a failed write loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(wakeup.get(), &one, sizeof one);
  }
  void ClearWakeup() const {
    if (!wakeup.valid()) return;
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeup.get(), &count, sizeof count);
  }
};

namespace {

// Live queues by thread id. Threads hold their own queue; the registry only refers to it,
// so a post to a thread that has ended finds nothing.
struct Registry {
  std::mutex mutex;
  std::unordered_map<ThreadId, std::weak_ptr<ThreadQueue>> queues;
  std::atomic<ThreadId> nextId{1};
};

Registry& TheRegistry() {
  // Never destroyed: threads may still end (and unregister) after static destruction began.
  static Registry* const registry = new Registry;
  return *registry;
}

// The calling thread's queue, made on first use and unregistered when the thread ends.
struct OwnQueue {
  ThreadId id = 0;
  std::shared_ptr<ThreadQueue> queue;

  OwnQueue() : queue(std::make_shared<ThreadQueue>()) {
    Registry& registry = TheRegistry();
    id = registry.nextId.fetch_add(1);
    const std::lock_guard lock(registry.mutex);
    registry.queues.emplace(id, queue);
  }
  ~OwnQueue() {
    Registry& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.queues.erase(id);
  }
  OwnQueue(const OwnQueue&) = delete;
  OwnQueue& operator=(const OwnQueue&) = delete;
};

OwnQueue& Own() {
  thread_local OwnQueue own;
  return own;
}

std::shared_ptr<ThreadQueue> Find(ThreadId thread) {
  Registry& registry = TheRegistry();
  const std::lock_guard lock(registry.mutex);
  const auto it = registry.queues.find(thread);
  return it == registry.queues.end() ? nullptr : it->second.lock();
}

bool Post(ThreadId thread, Message message) {
  const std::shared_ptr<ThreadQueue> queue = Find(thread);
  if (!queue) return false;
  {
    const std::lock_guard lock(queue->mutex);
    queue->messages.push_back(std::move(message));
  }
  queue->Wake();
  return true;
}

}  // namespace

ThreadQueue& CurrentThreadQueue() { return *Own().queue; }

int WakeupFd(const ThreadQueue& queue) { return queue.wakeup.get(); }

ThreadId CurrentThreadId() { return Own().id; }

bool PostToThread(ThreadId thread, std::function<void()> message) {
  if (!message) return false;
  return Post(thread, Message{std::move(message), false});
}

bool PostQuitToThread(ThreadId thread) { return Post(thread, Message{{}, true}); }

void ProcessPendingEvents() {
  ThreadQueue& queue = CurrentThreadQueue();
  // Cleared before looking, so a post that lands after the look wakes the next wait.
  queue.ClearWakeup();
  for (;;) {
    std::function<void()> run;
    {
      const std::lock_guard lock(queue.mutex);
      if (queue.messages.empty() || queue.messages.front().quit) return;
      run = std::move(queue.messages.front().run);
      queue.messages.pop_front();
    }
    // Run unlocked: a message may post more messages or pump the queue itself.
    run();
  }
}

bool QuitPending() {
  ThreadQueue& queue = CurrentThreadQueue();
  const std::lock_guard lock(queue.mutex);
  return !queue.messages.empty() && queue.messages.front().quit;
}

}  // namespace lirato
