// The chunked path's pauses, read from when the requests reached the service. Only lower
// bounds: the pauses are the least a job takes, never the most.
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "speech/synthesize_to_file.h"
#include "tests/speech/speech_fixture.h"

namespace lirato::speech_test {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

milliseconds Between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from);
}

TEST_F(SpeechServiceTest, ChunkedPathPausesAfterEveryPieceAndAroundEveryChunk) {
  // 60 pieces of 48 bytes: each adds 50 bytes, so piece 41 takes the first chunk past
  // 2000 bytes and the other 19 pieces make the final chunk.
  const std::string text = Repeat(Repeat("p", 48) + kGbkFullStop, 60);
  std::mutex mutex;
  std::vector<Clock::time_point> repliedAt;
  speech_.SetResponder([&](const RecordedRequest&) {
    std::lock_guard lock(mutex);
    repliedAt.push_back(Clock::now());
    return AudioReply("MP3");
  });

  const auto start = Clock::now();
  const SynthesisOutcome outcome = Run(Text(text));
  const auto end = Clock::now();

  ASSERT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str();
  const auto requests = speech_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  ASSERT_EQ(repliedAt.size(), 2u);
  // 40 pieces, 20 ms each, before the first chunk goes out.
  EXPECT_GE(Between(start, requests[0].receivedAt), milliseconds(40 * 20));
  // After a reply: 5 + 5 + 500 ms, then 20 ms for the piece that sent it and for each of
  // the 19 later pieces.
  EXPECT_GE(Between(repliedAt[0], requests[1].receivedAt), milliseconds(510 + 20 * 20));
  // In all: 20 ms per piece, 510 ms per chunk and 2 ms before the file is closed.
  EXPECT_GE(Between(start, end), milliseconds(60 * 20 + 2 * 510 + 2));
}

}  // namespace
}  // namespace lirato::speech_test
