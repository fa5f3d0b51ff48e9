// One thread per accepted connection, reaped as they finish and joined on destruction,
// so a server never leaves a thread behind.
//
//   ConnectionThreads threads;
//   threads.Start([fd = std::move(fd)]() mutable { Serve(std::move(fd)); });
#pragma once

#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace lirato::testing {

class ConnectionThreads {
 public:
  ConnectionThreads() = default;
  ~ConnectionThreads() { JoinAll(); }
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;

  // Runs work on a new thread; threads that have finished are joined first.
  template <typename Work>
  void Start(Work work) {
    Reap();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([done, work = std::move(work)]() mutable {
      // TLS writes go through write(2): a peer that hung up must give EPIPE, not end the test.
      sigset_t blocked;
      sigemptyset(&blocked);
      sigaddset(&blocked, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
      work();
      done->store(true);
    });
    entries_.push_back(Entry{std::move(thread), std::move(done)});
  }

  void JoinAll() {
    for (auto& entry : entries_) {
      if (entry.thread.joinable()) entry.thread.join();
    }
    entries_.clear();
  }

 private:
  struct Entry {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void Reap() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->done->load()) {
        it->thread.join();
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::vector<Entry> entries_;
};

}  // namespace lirato::testing
