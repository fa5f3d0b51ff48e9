// The samples of pieces that espeak-ng speaks one after another (a Mandarin piece, an
// English one, Mandarin again), joined into one stream without a click: espeak-ng stops a
// text that has no end pause in mid-wave and starts the next voice in mid-wave, so at each
// join the last few milliseconds fade out and the first few of the next piece fade in.
//
//   PieceJoiner joiner(110);
//   joiner.Add(samples, count, &ready);   // ready: all but the held-back tail
//   joiner.EndPiece(&ready);              // the tail, faded; the next piece fades in
//   joiner.Finish(&ready);                // the tail of the last piece, as it is
#pragma once

#include <cstddef>
#include <vector>

namespace lirato::service {

class PieceJoiner {
 public:
  // fadeSamples: the length of each fade (0: no fades, samples pass as they come).
  explicit PieceJoiner(std::size_t fadeSamples) : fadeSamples_(fadeSamples) {}

  // Appends to *ready the samples that can go on: the block, faded in where it opens a
  // piece after a join, less the last fadeSamples of the piece so far, which wait.
  void Add(const short* samples, std::size_t count, std::vector<short>* ready);
  // The current piece ends and another follows: its held-back tail fades out to silence
  // and goes to *ready; the next piece's first fadeSamples will fade in from silence.
  void EndPiece(std::vector<short>* ready);
  // The last piece ends: its tail goes to *ready unchanged.
  void Finish(std::vector<short>* ready);

 private:
  const std::size_t fadeSamples_;
  std::vector<short> tail_;      // the piece's last samples, held back
  std::size_t fadingIn_ = 0;     // samples of the current piece already faded in
  bool afterJoin_ = false;       // the current piece follows a join
};

}  // namespace lirato::service
