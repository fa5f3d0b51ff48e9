#include "service/audio/piece_joins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace lirato::service {
namespace {

// The largest step between two neighbouring samples.
int LargestStep(const std::vector<short>& samples) {
  int largest = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
  return largest;
}

TEST(PieceJoiner, PiecesThatStopAndStartInMidWaveJoinWithoutAStep) {
  // Two pieces held at full swing, the worst case: without fades the join is a step of
  // 20000 (from +10000 to -10000).
  constexpr std::size_t kFade = 100;
  PieceJoiner joiner(kFade);
  std::vector<short> out;
  const std::vector<short> high(1000, 10000);
  const std::vector<short> low(1000, -10000);
  joiner.Add(high.data(), 600, &out);  // in blocks, as espeak-ng hands them over
  joiner.Add(high.data(), 400, &out);
  joiner.EndPiece(&out);
  joiner.Add(low.data(), 30, &out);
  joiner.Add(low.data(), 970, &out);
  joiner.Finish(&out);
  ASSERT_EQ(out.size(), 2000u);
  EXPECT_LE(LargestStep(out), 2 * 10000 / static_cast<int>(kFade));
  // Only the fades are touched.
  EXPECT_EQ(out[1000 - kFade - 1], 10000);
  EXPECT_EQ(out[1000 + kFade], -10000);
  EXPECT_EQ(out.back(), -10000);
}

TEST(PieceJoiner, ASinglePieceAndNoFadePassUnchanged) {
  const std::vector<short> wave{1, -200, 3000, -32768, 32767, 0, 5};
  for (const std::size_t fade : {std::size_t{0}, std::size_t{3}, std::size_t{100}}) {
    SCOPED_TRACE(fade);
    PieceJoiner joiner(fade);
    std::vector<short> out;
    joiner.Add(wave.data(), 4, &out);
    joiner.Add(wave.data() + 4, 3, &out);
    joiner.Finish(&out);
    EXPECT_EQ(out, wave);
  }
}

TEST(PieceJoiner, APieceShorterThanTheFadeIsFadedWhole) {
  PieceJoiner joiner(100);
  std::vector<short> out;
  const std::vector<short> loud(10, 8000);
  joiner.Add(loud.data(), loud.size(), &out);
  EXPECT_TRUE(out.empty());  // all held back
  joiner.EndPiece(&out);
  ASSERT_EQ(out.size(), 10u);
  EXPECT_EQ(out.back(), 0);
  joiner.EndPiece(&out);  // an empty piece adds nothing
  EXPECT_EQ(out.size(), 10u);
}

}  // namespace
}  // namespace lirato::service
