// One thread per accepted connection, reaped as they finish and joined on destruction,
// so a server never leaves a thread behind; and the accept loop that starts them.
//
//   ConnectionAcceptor acceptor;
//   acceptor.Start(listener, stop, [this](Fd fd) { Serve(std::move(fd)); });
#pragma once

#include <signal.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/socket_stream.h"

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

// Accepts on a listening socket from its own thread until stop is set, serving each
// connection on a thread of its own.
class ConnectionAcceptor {
 public:
  ConnectionAcceptor() = default;
  ~ConnectionAcceptor() { Join(); }
  ConnectionAcceptor(const ConnectionAcceptor&) = delete;
  ConnectionAcceptor& operator=(const ConnectionAcceptor&) = delete;

  // Starts the accept loop; listener and stop must outlive Join().
  template <typename Serve>
  void Start(const Fd& listener, const std::atomic<bool>& stop, Serve serve) {
    thread_ = std::thread([this, &listener, &stop, serve = std::move(serve)] {
      while (!stop) {
        Fd fd = AcceptOne(listener);
        if (fd.valid()) connections_.Start([serve, fd = std::move(fd)]() mutable { serve(std::move(fd)); });
      }
    });
  }

  // Joins the accept loop, then every connection; set stop first.
  void Join() {
    if (thread_.joinable()) thread_.join();
    connections_.JoinAll();
  }

 private:
  ConnectionThreads connections_;
  std::thread thread_;
};

}  // namespace lirato::testing
