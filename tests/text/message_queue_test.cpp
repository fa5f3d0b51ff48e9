/*
 * Tests the per-thread message queue. PostToThread puts a callable on the queue of the thread with
 * that id, and ProcessPendingEvents runs the calling thread's queued messages in posting order.
 * PostQuitToThread queues a quit request, which QuitPending then reports and which holds back any
 * message posted after it. Most cases run on a fresh thread, so the queue and any quit request end
 * with that thread, and earlier cases cannot leak state into later ones.
 */
#include "text/message_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace lirato {
namespace {

// Each case gets a thread of its own, so no queue (and no quit request) outlives it.
template <typename Body>
void OnFreshThread(Body body) {
  // Joining before returning means the body's queue is gone and its assertions have run before the
  // next case starts.
  std::thread thread(body);
  thread.join();
}

TEST(MessageQueue, RunsOwnMessagesInOrder) {
  OnFreshThread([] {
    std::string trace;
    const ThreadId self = CurrentThreadId();
    EXPECT_TRUE(PostToThread(self, [&] { trace += 'a'; }));
    EXPECT_TRUE(PostToThread(self, [&] { trace += 'b'; }));
    // Posting only queues the message. Nothing runs until the thread pumps its own queue.
    EXPECT_EQ(trace, "") << "posting does not run anything";
    ProcessPendingEvents();
    EXPECT_EQ(trace, "ab");
    ProcessPendingEvents();
    EXPECT_EQ(trace, "ab") << "each message runs once";
  });
}

// A pass stops at the quit request, so 'b' never runs, even on a second pass, and the request is
// not consumed.
TEST(MessageQueue, QuitStaysQueuedAndHoldsBackLaterMessages) {
  OnFreshThread([] {
    std::string trace;
    const ThreadId self = CurrentThreadId();
    EXPECT_FALSE(QuitPending());
    PostToThread(self, [&] { trace += 'a'; });
    EXPECT_TRUE(PostQuitToThread(self));
    PostToThread(self, [&] { trace += 'b'; });
    ProcessPendingEvents();
    EXPECT_EQ(trace, "a");
    EXPECT_TRUE(QuitPending());
    ProcessPendingEvents();
    EXPECT_EQ(trace, "a");
    EXPECT_TRUE(QuitPending());
  });
}

// 'c' is queued behind 'b' while 'a' runs, and the same pass reaches it, giving "abc" rather than
// "ab".
TEST(MessageQueue, MessagesPostedWhileRunningRunInTheSamePass) {
  OnFreshThread([] {
    std::string trace;
    const ThreadId self = CurrentThreadId();
    PostToThread(self, [&] {
      trace += 'a';
      PostToThread(self, [&] { trace += 'c'; });
    });
    PostToThread(self, [&] { trace += 'b'; });
    ProcessPendingEvents();
    EXPECT_EQ(trace, "abc");
  });
}

// The inner pump runs 'b', so when 'a' resumes and the outer pass continues, nothing is left and
// the trace ends "abA".
TEST(MessageQueue, NestedProcessingContinuesTheQueue) {
  OnFreshThread([] {
    std::string trace;
    const ThreadId self = CurrentThreadId();
    PostToThread(self, [&] {
      trace += 'a';
      ProcessPendingEvents();  // a message may pump the queue itself
      trace += 'A';
    });
    PostToThread(self, [&] { trace += 'b'; });
    ProcessPendingEvents();
    EXPECT_EQ(trace, "abA");
  });
}

// Neither 0 nor the all-ones id names a live thread here, and a null callable is refused even for
// the calling thread.
TEST(MessageQueue, PostingToNoThreadFails) {
  EXPECT_FALSE(PostToThread(0, [] {}));
  EXPECT_FALSE(PostQuitToThread(0));
  EXPECT_FALSE(PostToThread(~ThreadId{0}, [] {}));
  EXPECT_FALSE(PostToThread(CurrentThreadId(), nullptr)) << "an empty callable is no message";
}

// After the join the thread has ended, so its id no longer accepts messages or quit requests.
TEST(MessageQueue, PostingToAnEndedThreadFails) {
  ThreadId ended = 0;
  OnFreshThread([&] { ended = CurrentThreadId(); });
  ASSERT_NE(ended, 0u);
  EXPECT_FALSE(PostToThread(ended, [] {}));
  EXPECT_FALSE(PostQuitToThread(ended));
}

TEST(MessageQueue, ThreadIdsAreStableAndDistinct) {
  const ThreadId mine = CurrentThreadId();
  EXPECT_EQ(CurrentThreadId(), mine);
  ThreadId other = mine;
  OnFreshThread([&] { other = CurrentThreadId(); });
  EXPECT_NE(other, mine);
}

// Messages from other threads run on the receiving thread, each producer's in its order.
TEST(MessageQueue, ManyProducersOneReceiver) {
  constexpr int kProducers = 4;
  constexpr int kEach = 500;
  std::promise<ThreadId> receiverId;
  std::atomic<bool> failed{false};
  std::atomic<bool> ranElsewhere{false};
  std::thread::id receiverThread;
  std::thread receiver([&] {
    receiverThread = std::this_thread::get_id();
    receiverId.set_value(CurrentThreadId());
    // The deadline bounds the loop, so a lost quit request fails the test after 30 seconds instead
    // of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!QuitPending() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ProcessPendingEvents();
    }
  });
  // Blocks until the receiver has recorded its ids, so no producer posts before the target is
  // known.
  const ThreadId target = receiverId.get_future().get();
  std::vector<std::vector<int>> seen(kProducers);
  std::atomic<int> total{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        if (!PostToThread(target, [&, p, i] {
              // seen is written only on the receiver thread and is read here only after the join.
              seen[static_cast<std::size_t>(p)].push_back(i);  // only the receiver touches seen
              if (std::this_thread::get_id() != receiverThread) ranElsewhere = true;
              ++total;
            })) {
          failed = true;
        }
      }
    });
  }
  for (auto& producer : producers) producer.join();
  // The quit is posted after every producer has joined, so all 2000 messages are queued ahead of
  // it and none is held back.
  PostQuitToThread(target);
  receiver.join();
  EXPECT_FALSE(failed);
  EXPECT_FALSE(ranElsewhere);
  EXPECT_EQ(total.load(), kProducers * kEach);
  for (int p = 0; p < kProducers; ++p) {
    SCOPED_TRACE(p);
    // ASSERT stops at the first wrong count or order, so one broken producer does not flood the
    // log.
    ASSERT_EQ(seen[static_cast<std::size_t>(p)].size(), static_cast<std::size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(p)][static_cast<std::size_t>(i)], i);
  }
}

}  // namespace
}  // namespace lirato
