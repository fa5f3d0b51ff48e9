/*
 * Keeps a piece's last fadeSamples samples in tail_ until EndPiece fades them out or Finish lets
 * them go as they are; Add fades in the first samples after a join.
 */
#include "service/audio/piece_joins.h"

namespace lirato::service {
namespace {

short Scaled(short sample, std::size_t step, std::size_t steps) {
  // Computed in long so that sample times step cannot overflow short; both callers keep step below
  // steps, so the gain stays under 1.
  return static_cast<short>(static_cast<long>(sample) * static_cast<long>(step) / static_cast<long>(steps));
}

}  // namespace

void PieceJoiner::Add(const short* samples, std::size_t count, std::vector<short>* ready) {
  for (std::size_t i = 0; i < count; ++i) {
    short sample = samples[i];
    if (afterJoin_ && fadingIn_ < fadeSamples_) {
      sample = Scaled(sample, fadingIn_, fadeSamples_);
      ++fadingIn_;
    }
    tail_.push_back(sample);
  }
  if (tail_.size() > fadeSamples_) {
    const auto keepFrom = tail_.end() - static_cast<std::ptrdiff_t>(fadeSamples_);
    ready->insert(ready->end(), tail_.begin(), keepFrom);
    tail_.erase(tail_.begin(), keepFrom);
  }
}

void PieceJoiner::EndPiece(std::vector<short>* ready) {
  const std::size_t n = tail_.size();
  // A tail shorter than fadeSamples fades over its own length n: with n of 4 the gains are 3/4,
  // 2/4, 1/4 and 0.
  for (std::size_t i = 0; i < n; ++i) ready->push_back(Scaled(tail_[i], n - 1 - i, n));
  tail_.clear();
  afterJoin_ = true;
  fadingIn_ = 0;
}

void PieceJoiner::Finish(std::vector<short>* ready) {
  ready->insert(ready->end(), tail_.begin(), tail_.end());
  tail_.clear();
}

}  // namespace lirato::service
