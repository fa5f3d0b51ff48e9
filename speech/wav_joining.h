// Joining WAV replies into one WAV file. Each reply of a chunked job is a whole WAV of its
// own; the file keeps the first reply's header, takes only the samples of the later ones,
// and has its RIFF and data sizes rewritten after each, so that it is a valid WAV at every
// moment: also when a job is stopped half-way or a chunk fails.
//
//   WavJoiner joiner;
//   for (const Bytes& reply : replies) if (joiner.Append(file, reply.view()) != WavJoiner::Result::Joined) ...
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "speech/output_file.h"

namespace lirato {

// The parts of a WAV reply that joining needs; views into the reply.
struct WavParts {
  std::string_view head;     // "RIFF" up to and including the data chunk's size field
  std::string_view format;   // the content of the "fmt " chunk
  std::string_view samples;  // the data chunk's content: its stated size, or up to the reply's
                             // end when the reply is shorter (a streamed size of 0xFFFFFFFF)
};

// nullopt unless reply opens with "RIFF", size, "WAVE" and holds a "fmt " chunk before its
// "data" chunk, every chunk before the data lying whole within the reply.
[[nodiscard]] std::optional<WavParts> ReadWavReply(std::string_view reply);

class WavJoiner {
 public:
  enum class Result {
    Joined,
    NotJoinable,  // no RIFF/WAVE header, or samples of another format than the first reply's
    TooLarge,     // the joined data would pass the 4 GiB that a RIFF size can state
    FileFailed,   // the write failed; the file is as it was before (file.error() says why)
  };

  // First reply: its head and samples are written at the end of file. Later replies: their
  // samples only. Then both sizes in the head are set to what the file holds. A reply that
  // is not joined leaves the file untouched. On a stream (not Seekable) the head states both
  // sizes as 0xFFFFFFFF, the length of a WAV read until its end, and is never rewritten.
  Result Append(OutputFile& file, std::string_view reply);

 private:
  bool started_ = false;
  std::string format_;
  int64_t headAt_ = 0;     // where the first reply's "RIFF" stands in the file
  int64_t headBytes_ = 0;  // "RIFF" up to the samples
  int64_t dataSizeAt_ = 0;
  uint64_t dataBytes_ = 0;
};

}  // namespace lirato
