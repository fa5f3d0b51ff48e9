// JSON bodies, the WAV header and the frames between the service and its workers.
#include <gtest/gtest.h>

#include "service/protocol/json_text.h"
#include "service/protocol/wav_header.h"
#include "service/protocol/worker_protocol.h"

namespace lirato::service {
namespace {

TEST(JsonString, EscapesQuotesBackslashesAndControlBytesAndKeepsUtf8) {
  EXPECT_EQ(JsonString(""), "\"\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString(std::string("\n\t\x01\x7f", 4)), "\"\\n\\t\\u0001\\u007f\"");
  EXPECT_EQ(JsonString("\xE6\x96\x87"), "\"\xE6\x96\x87\"");
}

TEST(ErrorBodies, CarryTheirMembersInOrder) {
  EXPECT_EQ(SpeechErrorBody(501, "参数错误"), "{\"err_no\":501,\"err_msg\":\"参数错误\"}");
  EXPECT_EQ(OAuthErrorBody("invalid_client", "x\"y"),
            "{\"error\":\"invalid_client\",\"error_description\":\"x\\\"y\"}");
}

TEST(WavHeader, DescribesSixteenBitPcm) {
  const std::string header = WavHeader(16000, 1, 320);
  ASSERT_EQ(header.size(), 44u);
  // Reads four bytes at `at` as a little-endian unsigned value, the byte order of the WAV fields.
  const auto u32 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(header[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 1])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 2])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(header[at + 3])) << 24;
  };
  EXPECT_EQ(header.substr(0, 4), "RIFF");
  // The RIFF size is the rest of the file after its first 8 bytes: 36 header bytes + 320 data
  // bytes.
  EXPECT_EQ(u32(4), 36u + 320u);
  EXPECT_EQ(header.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(u32(24), 16000u);      // sample rate
  // 16000 samples/s × 1 channel × 2 bytes = 32000 bytes/s, and 1 channel × 2 bytes gives the block
  // align of 2.
  EXPECT_EQ(u32(28), 32000u);      // byte rate
  EXPECT_EQ(header[32], 2);        // block align
  EXPECT_EQ(header[34], 16);       // bits
  EXPECT_EQ(header.substr(36, 4), "data");
  EXPECT_EQ(u32(40), 320u);
}

TEST(WorkerFrames, JobSurvivesTheRoundTrip) {
  const SpeechTask job{"\xE4\xBD\xA0 <b>&", Voice::ExpressiveMale, 0, 9, 7, AudioFormat::Pcm8k};
  const std::string frame = EncodeJobFrame(job);
  // JobTextLength gives the text's byte length, 9 here.
  EXPECT_EQ(JobTextLength(frame), job.text.size());
  EXPECT_EQ(DecodeJobFrame(frame), job);
}

TEST(WorkerFrames, DamagedJobFramesAreRefused) {
  const std::string good = EncodeJobFrame(SpeechTask{"abc"});
  // Refused: a frame one byte short, one with a trailing byte, one with a different leading tag,
  // and an empty string.
  std::vector<std::string> bad{good.substr(0, good.size() - 1), good + "x", "LSJ2" + good.substr(4), ""};
  for (const std::size_t at : {4u, 5u, 6u, 7u, 8u}) {
    std::string damaged = good;
    // A value of 10 at any of bytes 4 to 8 is refused, as is 2 at byte 8 below.
    damaged[at] = 10;
    bad.push_back(damaged);
  }
  std::string lowFormat = good;
  lowFormat[8] = 2;
  bad.push_back(lowFormat);
  for (const auto& frame : bad) {
    SCOPED_TRACE(testing::PrintToString(frame));
    EXPECT_EQ(DecodeJobFrame(frame), std::nullopt);
  }
}

TEST(WorkerFrames, ReplyFramesRoundTripAndDamage) {
  const std::string audio = EncodeAudioFrame("abc");
  // An audio frame is the fixed reply header followed by the payload bytes.
  ASSERT_EQ(audio.size(), kReplyHeaderBytes + 3);
  const auto data = DecodeReplyHeader(audio.substr(0, kReplyHeaderBytes));
  ASSERT_TRUE(data);
  EXPECT_FALSE(data->end);
  EXPECT_EQ(data->audioBytes, 3u);
  EXPECT_EQ(audio.substr(kReplyHeaderBytes), "abc");

  const auto end = DecodeReplyHeader(EncodeEndFrame(SynthesisOutcomeKind::AudioTooLong));
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->end);
  EXPECT_EQ(end->outcome, SynthesisOutcomeKind::AudioTooLong);

  std::string badOutcome = EncodeEndFrame(SynthesisOutcomeKind::Audio);
  badOutcome[4] = 9;
  // Refused: an end frame whose byte 4 holds 9, a tag with no body, an unknown tag with zero
  // bytes, and a whole audio frame, which is longer than a header.
  for (const std::string& bad : {badOutcome, std::string("LSE1"), std::string("LSX1\0\0\0\0", 8), audio}) {
    SCOPED_TRACE(testing::PrintToString(bad));
    EXPECT_EQ(DecodeReplyHeader(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace lirato::service
