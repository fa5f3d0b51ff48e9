/*
 * Tests how a WAV reply is read into its head, fmt body and samples, and how WavJoiner joins
 * several replies into one output file. ReadWavReply must find fmt and data past other chunks and
 * cope with cut or open-ended data sizes. WavJoiner keeps the first reply's head, appends only the
 * samples of later replies and rewrites the RIFF and data sizes after each append, so the file is
 * valid at every step. Replies it cannot join leave the file as it was, and on a pipe it writes
 * open-ended sizes once instead.
 */
#include "speech/wav_joining.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_directory.h"
#include "tests/support/wav_audio.h"

namespace lirato {
namespace {

using testing::LittleEndianBytes;
using testing::ReadFile;
using testing::SoxDuration;
using testing::TempDirectory;
using testing::WavBytes;

TEST(ReadWavReply, FindsTheFormatAndTheSamples) {
  // The id, the size, 5 bytes and a pad byte make 14 bytes, all of which ReadWavReply has to skip
  // to reach the data chunk.
  const std::string list = "LIST" + LittleEndianBytes(5, 4) + "abcde" + std::string(1, '\0');  // odd: padded
  struct Case {
    const char* name;
    std::string reply;
    bool readable;
    std::size_t samplesBytes;
  };
  const std::string plain = WavBytes(10);
  std::string streamed = plain;
  // Offset 40 is the data chunk's size in a canonical 44-byte head; all ones must be read as data
  // running to the end of the reply.
  streamed.replace(40, 4, LittleEndianBytes(0xFFFFFFFFu, 4));
  // WavBytes(10) holds 20 sample bytes, so 2 bytes per sample; cutting 4 bytes leaves 16, which
  // shows a data size beyond the reply is clamped to the bytes actually present.
  const Case cases[] = {
      {"canonical", plain, true, 20},
      {"a chunk between fmt and data", WavBytes(10, 16000, list), true, 20},
      {"streamed data size", streamed, true, 20},
      {"data size beyond the reply", plain.substr(0, plain.size() - 4), true, 16},
      {"bytes after the data chunk are not samples", plain + "LIST....", true, 20},
      {"MP3", "ID3\x04\x00 audio", false, 0},
      {"RIFF of another kind", "RIFF" + LittleEndianBytes(4, 4) + "AVI ", false, 0},
      {"header only", plain.substr(0, 12), false, 0},
      {"data before fmt", "RIFF" + LittleEndianBytes(12, 4) + "WAVE" + "data" + LittleEndianBytes(0, 4), false, 0},
      {"fmt chunk cut off", plain.substr(0, 30), false, 0},
      {"empty", "", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parts = ReadWavReply(c.reply);
    ASSERT_EQ(parts.has_value(), c.readable);
    if (!parts) continue;
    // The fmt body must be exactly 16 bytes, and head must end with the data chunk's id and size
    // whatever chunks came between.
    EXPECT_EQ(parts->format.size(), 16u);
    EXPECT_EQ(parts->samples.size(), c.samplesBytes);
    EXPECT_EQ(parts->head.substr(parts->head.size() - 8, 4), "data");
  }
}

class WavJoinerTest : public ::testing::Test {
 protected:
  // Each test writes to a fresh joined.wav in a temporary directory of its own, opened before any
  // Append.
  WavJoinerTest() { file_.Open((dir_.path() / "joined.wav").string()); }
  [[nodiscard]] std::string Path() const { return file_.path(); }
  // Both sizes in the file's head against its length.
  void ExpectSizesMatchTheFile() {
    const std::string bytes = ReadFile(Path()).value_or("");
    ASSERT_GE(bytes.size(), 44u);
    // Offset 4 holds the file length minus 8 and offset 40 the length minus the 44-byte head:
    // after 1600 samples the file is 3244 bytes, so 3236 and 3200.
    EXPECT_EQ(bytes.substr(4, 4), LittleEndianBytes(static_cast<uint32_t>(bytes.size() - 8), 4));
    EXPECT_EQ(bytes.substr(40, 4), LittleEndianBytes(static_cast<uint32_t>(bytes.size() - 44), 4));
  }

  TempDirectory dir_;
  OutputFile file_;
  WavJoiner joiner_;
};

TEST_F(WavJoinerTest, KeepsTheFirstHeadAndEveryChunksSamplesWithSizesRightAfterEach) {
  const uint32_t chunks[] = {1600, 3200, 800};
  double seconds = 0;
  for (const uint32_t samples : chunks) {
    ASSERT_EQ(joiner_.Append(file_, WavBytes(samples)), WavJoiner::Result::Joined);
    // At 16000 samples per second the running duration is 0.1, then 0.3, then 0.35 s, checked
    // after every append, not only at the end.
    seconds += samples / 16000.0;
    ExpectSizesMatchTheFile();
    EXPECT_DOUBLE_EQ(SoxDuration(Path()), seconds);
  }
  const std::string bytes = ReadFile(Path()).value_or("");
  EXPECT_EQ(bytes.size(), 44u + 2 * (1600 + 3200 + 800));
  // No second RIFF appears after the first four bytes, so later replies add samples only: 44 + 2 ×
  // 5600 = 11244 bytes.
  EXPECT_EQ(bytes.find("RIFF", 4), std::string::npos);
}

TEST_F(WavJoinerTest, AFirstReplyWithChunksAfterItsDataKeepsOnlyItsSamples) {
  // The first reply's trailing LIST chunk is dropped, so the second reply's samples follow the
  // first's directly and both sizes still match.
  ASSERT_EQ(joiner_.Append(file_, WavBytes(100) + "LIST" + LittleEndianBytes(4, 4) + "abcd"),
            WavJoiner::Result::Joined);
  ASSERT_EQ(joiner_.Append(file_, WavBytes(100)), WavJoiner::Result::Joined);
  ExpectSizesMatchTheFile();
  EXPECT_DOUBLE_EQ(SoxDuration(Path()), 200 / 16000.0);
}

TEST_F(WavJoinerTest, RepliesThatCannotBeJoinedLeaveTheFileAsItWas) {
  ASSERT_EQ(joiner_.Append(file_, WavBytes(1600)), WavJoiner::Result::Joined);
  const std::string before = ReadFile(Path()).value_or("");
  struct Case {
    const char* name;
    std::string reply;
  };
  const Case cases[] = {
      {"no RIFF/WAVE header", std::string(3200, '\x01')},
      {"an MP3", "ID3\x04 and frames"},
      {"another sample rate", WavBytes(800, 8000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rejected 8000 Hz reply shows that later replies are checked against the first reply's
    // format, not only for a RIFF/WAVE head.
    EXPECT_EQ(joiner_.Append(file_, c.reply), WavJoiner::Result::NotJoinable);
    EXPECT_EQ(ReadFile(Path()), before);
  }
  // The joiner still accepts a valid reply after three rejections: 1600 + 1600 samples at 16000
  // per second make 0.2 s.
  ASSERT_EQ(joiner_.Append(file_, WavBytes(1600)), WavJoiner::Result::Joined);
  EXPECT_DOUBLE_EQ(SoxDuration(Path()), 0.2);
}

TEST_F(WavJoinerTest, AFirstReplyWithoutHeaderWritesNothing) {
  // A rejected first reply writes nothing, not even a head, so the next valid reply still supplies
  // the head.
  EXPECT_EQ(joiner_.Append(file_, std::string(64, '\0')), WavJoiner::Result::NotJoinable);
  EXPECT_EQ(file_.Size(), 0);
  ASSERT_EQ(joiner_.Append(file_, WavBytes(160)), WavJoiner::Result::Joined);
  ExpectSizesMatchTheFile();
}

}  // namespace
}  // namespace lirato

namespace lirato {
namespace {

// Into a pipe the head cannot be rewritten: it says "read to the end" from the start.
TEST(WavJoinerOnAStream, StatesAnOpenLengthAndAppendsSamplesOnly) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    // A descriptor cannot be rewound, so the joiner writes the head once with 0xFFFFFFFF as both
    // sizes and afterwards only appends.
    OutputFile stream = OutputFile::ForDescriptor(ends[1], "-");
    WavJoiner joiner;
    EXPECT_EQ(joiner.Append(stream, WavBytes(100)), WavJoiner::Result::Joined);
    EXPECT_EQ(joiner.Append(stream, WavBytes(50)), WavJoiner::Result::Joined);
    EXPECT_EQ(joiner.Append(stream, "no wav"), WavJoiner::Result::NotJoinable);
  }
  ::close(ends[1]);
  std::string bytes;
  char buffer[4096];
  // Reading starts after the write end is closed, so the loop ends when read returns 0; the 344
  // bytes written fit in the pipe's buffer.
  for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(ends[0]);
  const std::string first = WavBytes(100);
  // The first reply whole plus the second's 100 sample bytes, 244 + 100 = 344; the rejected "no
  // wav" reply added nothing.
  ASSERT_EQ(bytes.size(), first.size() + 100);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(4, 4), "\xFF\xFF\xFF\xFF");
  // Bytes 8 to 39, the WAVE id and the fmt chunk, come unchanged from the first reply.
  EXPECT_EQ(bytes.substr(8, 32), first.substr(8, 32));
  EXPECT_EQ(bytes.substr(40, 4), "\xFF\xFF\xFF\xFF");
  EXPECT_EQ(bytes.substr(44), first.substr(44) + WavBytes(50).substr(44));
}

}  // namespace
}  // namespace lirato
