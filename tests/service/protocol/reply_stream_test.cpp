#include "service/protocol/reply_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace lirato::service {
namespace {

using namespace std::chrono_literals;

// Long enough for a Put that should go through to have gone through on a loaded machine;
// only the waits that expect a Put to stay blocked last this long.
constexpr auto kBlockedFor = 200ms;
// The bound on a wait for something that must happen.
constexpr auto kAtMost = 10s;

class ReplyStreamTest : public ::testing::Test {
 protected:
  // A stream of 4 bytes' capacity, already holding 4 unread bytes.
  ReplyStreamTest() : reply_(4, [this] { ++notified_; }) { EXPECT_TRUE(reply_.Put("abcd")); }

  std::future<bool> PutInBackground(std::string bytes) {
    return std::async(std::launch::async, [this, bytes] { return reply_.Put(bytes); });
  }

  ReplyStream reply_;
  std::atomic<int> notified_{0};
};

TEST_F(ReplyStreamTest, PutWaitsWhileCapacityBytesAreUnreadAndResumesAfterTake) {
  std::future<bool> put = PutInBackground("e");
  EXPECT_EQ(put.wait_for(kBlockedFor), std::future_status::timeout) << "Put went on with 4 of 4 bytes unread";
  EXPECT_EQ(reply_.Take().bytes, "abcd");
  ASSERT_EQ(put.wait_for(kAtMost), std::future_status::ready);
  EXPECT_TRUE(put.get());
  const ReplyStream::Taken taken = reply_.Take();
  EXPECT_EQ(taken.bytes, "e");
  EXPECT_FALSE(taken.ended);
}

TEST_F(ReplyStreamTest, PutGoesOnBelowCapacityEvenWithABiggerBlock) {
  EXPECT_EQ(reply_.Take().bytes, "abcd");
  EXPECT_TRUE(reply_.Put("abc"));
  // Three bytes wait, one short of capacity: the next block goes in whole.
  std::future<bool> put = PutInBackground("0123456789");
  ASSERT_EQ(put.wait_for(kAtMost), std::future_status::ready);
  EXPECT_TRUE(put.get());
  EXPECT_EQ(reply_.Take().bytes, "abc0123456789");
}

TEST_F(ReplyStreamTest, AWaitingPutFailsOnceTheReplyIsAbandonedOrEnded) {
  struct Case {
    const char* name;
    void (*giveUp)(ReplyStream&);
  };
  for (const Case& c : {Case{"abandoned", [](ReplyStream& r) { r.Abandon(); }},
                        Case{"ended", [](ReplyStream& r) { r.End(SynthesisOutcomeKind::Audio); }}}) {
    SCOPED_TRACE(c.name);
    ReplyStream reply(4, nullptr);
    ASSERT_TRUE(reply.Put("abcd"));
    std::future<bool> put = std::async(std::launch::async, [&reply] { return reply.Put("e"); });
    EXPECT_EQ(put.wait_for(kBlockedFor), std::future_status::timeout);
    c.giveUp(reply);
    ASSERT_EQ(put.wait_for(kAtMost), std::future_status::ready);
    EXPECT_FALSE(put.get());
    EXPECT_FALSE(reply.Put("f"));  // and at once from then on
    EXPECT_FALSE(reply.Put(""));
  }
}

TEST_F(ReplyStreamTest, EndKeepsTheUnreadBytesAndTheFirstOutcome) {
  reply_.End(SynthesisOutcomeKind::AudioTooLong);
  reply_.End(SynthesisOutcomeKind::Audio);
  const ReplyStream::Taken taken = reply_.Take();
  EXPECT_EQ(taken.bytes, "abcd");
  EXPECT_TRUE(taken.ended);
  EXPECT_EQ(taken.outcome, SynthesisOutcomeKind::AudioTooLong);
}

TEST_F(ReplyStreamTest, AbandonDropsTheUnreadBytes) {
  reply_.Abandon();
  EXPECT_TRUE(reply_.Abandoned());
  EXPECT_EQ(reply_.Take().bytes, "");
}

TEST_F(ReplyStreamTest, TheReaderIsToldOnceUntilItTakes) {
  EXPECT_EQ(notified_, 1);
  (void)reply_.Take();
  EXPECT_TRUE(reply_.Put(""));  // room is checked, nothing is added, nobody is told
  EXPECT_EQ(notified_, 1);
  EXPECT_TRUE(reply_.Put("a"));
  EXPECT_TRUE(reply_.Put("b"));
  EXPECT_EQ(notified_, 2);
  (void)reply_.Take();
  reply_.End(SynthesisOutcomeKind::Audio);
  EXPECT_EQ(notified_, 3);
}

}  // namespace
}  // namespace lirato::service
