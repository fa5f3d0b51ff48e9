#include "text/pacing_delay.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "text/message_queue.h"

namespace lirato {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each case gets a thread of its own, so no queue (and no quit request) outlives it.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

// Milliseconds that fn took. Only lower bounds are checked against it, plus an upper
// bound far beyond any scheduling delay to catch a pause that never ends.
template <typename Fn>
double ElapsedMs(Fn fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr double kNeverThisSlowMs = 10000;

TEST(DelayWithMessagePump, NothingToWaitForReturnsAtOnce) {
  struct Case {
    int32_t amount;
    int64_t unit;
  };
  const Case cases[] = {{0, 0}, {0, 3}, {-1, 0}, {-5, 1}, {-1, 3}, {5, -7}, {5, -0x7FFFFFFFFFFFFFFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " x unit " << c.unit);
    bool result = false;
    EXPECT_LT(ElapsedMs([&] { result = DelayWithMessagePump(c.amount, c.unit); }), kNeverThisSlowMs);
    EXPECT_TRUE(result);
  }
}

TEST(DelayWithMessagePump, WaitsAtLeastTheRequestedTime) {
  struct Case {
    int32_t amount;
    int64_t unit;
    double milliseconds;
  };
  const Case cases[] = {
      {5, 0, 5},        // no unit: milliseconds
      {20, 0, 20},
      {2, 5, 10},       // any other unit is milliseconds per unit
      {3, 7, 21},
      {1, 1, 1000},     // seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.amount << " x unit " << c.unit);
    bool result = false;
    const double elapsed = ElapsedMs([&] { result = DelayWithMessagePump(c.amount, c.unit); });
    EXPECT_TRUE(result);
    EXPECT_GE(elapsed, c.milliseconds);
    EXPECT_LT(elapsed, c.milliseconds + kNeverThisSlowMs);
  }
  EXPECT_GE(ElapsedMs([] { DelayWithMessagePump(5); }), 5) << "unit omitted";
}

// Messages posted by another thread while the pause runs are run by the pausing thread
// before the pause returns.
TEST(DelayWithMessagePump, RunsMessagesPostedDuringThePause) {
  std::promise<ThreadId> pausing;
  std::promise<void> firstRan;
  std::atomic<bool> firstOnPausingThread{false};
  std::atomic<bool> secondRan{false};
  std::atomic<bool> returnedAfterSecond{false};
  std::thread pauser([&] {
    pausing.set_value(CurrentThreadId());
    // Nothing pumps this queue except the pause, so anything that runs, runs inside it.
    DelayWithMessagePump(1000);
    returnedAfterSecond = secondRan.load();
  });
  const ThreadId target = pausing.get_future().get();
  const std::thread::id pauserThread = pauser.get_id();
  ASSERT_TRUE(PostToThread(target, [&] {
    firstOnPausingThread = std::this_thread::get_id() == pauserThread;
    firstRan.set_value();
  }));
  firstRan.get_future().wait();  // the pause is running now
  ASSERT_TRUE(PostToThread(target, [&] { secondRan = true; }));
  pauser.join();
  EXPECT_TRUE(firstOnPausingThread);
  EXPECT_TRUE(returnedAfterSecond);
}

TEST(DelayWithMessagePump, MessagesAlreadyQueuedRunDuringThePause) {
  OnFreshThread([] {
    std::string trace;
    PostToThread(CurrentThreadId(), [&] { trace += 'a'; });
    EXPECT_TRUE(DelayWithMessagePump(20));
    EXPECT_EQ(trace, "a");
  });
}

TEST(DelayWithMessagePump, QuitRequestEndsThePauseAndStaysQueued) {
  OnFreshThread([] {
    std::string trace;
    const ThreadId self = CurrentThreadId();
    PostToThread(self, [&] { trace += 'a'; });
    PostQuitToThread(self);
    PostToThread(self, [&] { trace += 'b'; });
    EXPECT_LT(ElapsedMs([] { DelayWithMessagePump(2, 1); }), 1000) << "a queued quit request ends the pause";
    EXPECT_EQ(trace, "a");
    EXPECT_TRUE(QuitPending());
    // Still queued, so the next pause ends at once too.
    EXPECT_LT(ElapsedMs([] { DelayWithMessagePump(2, 1); }), 1000);
    EXPECT_TRUE(QuitPending());
  });
}

// A quit posted from another thread while the pause waits ends it without waiting for the
// timer; messages posted before it still run, and the pause never spins on the queue.
TEST(DelayWithMessagePump, QuitPostedDuringThePauseEndsIt) {
  std::promise<ThreadId> pausing;
  std::atomic<int> ran{0};
  double elapsedMs = 0;
  double cpuMs = 0;
  bool quitLeft = false;
  std::thread pauser([&] {
    pausing.set_value(CurrentThreadId());
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    elapsedMs = ElapsedMs([] { DelayWithMessagePump(10, 1); });
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    cpuMs = static_cast<double>(after.tv_sec - before.tv_sec) * 1e3 + static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e6;
    quitLeft = QuitPending();
  });
  const ThreadId target = pausing.get_future().get();
  for (int i = 0; i < 5; ++i) {
    PostToThread(target, [&] { ++ran; });
    std::this_thread::sleep_for(milliseconds(20));
  }
  PostQuitToThread(target);
  pauser.join();
  EXPECT_EQ(ran.load(), 5);
  EXPECT_LT(elapsedMs, 5000) << "the quit request did not end a ten-second pause";
  EXPECT_TRUE(quitLeft);
  EXPECT_LT(cpuMs, 150) << "the pause used the processor instead of waiting";
}

// With no descriptor left for a timer the pause still lasts its time, still runs
// messages, and ends.
TEST(DelayWithMessagePump, EndsWithoutATimer) {
  OnFreshThread([] {
    std::string trace;
    PostToThread(CurrentThreadId(), [&] { trace += 'a'; });  // the queue exists before the limit
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const double elapsed = ElapsedMs([] { DelayWithMessagePump(30); });
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_GE(elapsed, 30);
    EXPECT_LT(elapsed, 30 + kNeverThisSlowMs);
    EXPECT_EQ(trace, "a");
  });
}

TEST(DelayWithMessagePump, MessageMayPauseInside) {
  OnFreshThread([] {
    std::string trace;
    PostToThread(CurrentThreadId(), [&] {
      trace += 'a';
      DelayWithMessagePump(5);
      trace += 'b';
    });
    EXPECT_GE(ElapsedMs([] { DelayWithMessagePump(10); }), 10);
    EXPECT_EQ(trace, "ab");
  });
}

}  // namespace
}  // namespace lirato
