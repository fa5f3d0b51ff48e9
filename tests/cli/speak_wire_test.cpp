// The wire: with its default options, lirato-speak sends what the window's job sends for
// the same text, byte for byte, every request of a chunked text included. Both talk to the
// same recording stand-in; the token host is a port nobody listens on, so both send the
// empty token and nothing differs by chance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/body_text_gbk.h"
#include "app/synthesis_job.h"
#include "net/transport_settings.h"
#include "tests/cli/speak_process.h"
#include "tests/support/loopback_port.h"
#include "tests/support/recording_server.h"
#include "tests/support/temp_directory.h"
#include "text/bytes.h"
#include "text/code_page.h"

namespace lirato::testing {
namespace {

// The UTF-16 a user's paste puts into the window's edit box, "\n" line breaks and all.
std::u16string Pasted(const std::string& utf8) {
  const Bytes units = CodePageToUtf16(utf8, kCodePageUtf8);
  std::u16string text;
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) {
    const auto unit = static_cast<char16_t>(static_cast<unsigned char>(units.data()[i]) |
                                            (static_cast<unsigned char>(units.data()[i + 1]) << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SpeakWire, DefaultOptionsSendWhatTheWindowSends) {
  struct Case {
    const char* what;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"a short text with a line break", "你好，世界。\n第二行"},
      {"full-width forms and a character beyond GBK", "ＡＢＣ　１２３😀！"},
      {"a text of three chunks", Repeat("春天来了花儿都开了小鸟在树上唱歌这个城市有很多历史悠久的建筑。\n", 50)},
      {"the empty text", ""},
  };
  InitTransport({});
  const int deadPort = FreeLoopbackPort();
  ASSERT_GT(deadPort, 0);
  const std::string tokenHost = "127.0.0.1:" + std::to_string(deadPort);
  RecordingServer speech;
  speech.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.headers = {{"Content-Type", "audio/mp3"}}, .body = "ID3"};
  });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;

    speech.ClearRequests();
    SynthesisHandOver handOver;
    handOver.ReplaceBodyText(BodyTextToGbk(Pasted(c.utf8)));
    handOver.RequestSynthesis();
    JobEnvironment environment;
    environment.outputFolder = dir.str();
    environment.tokenHost = Text(tokenHost);
    environment.speechHost = Text(speech.HostPort());
    const JobReport report = RunSynthesisJob(handOver, environment, {});
    ASSERT_TRUE(report.outcome.succeeded()) << DescribeOutcome(report.outcome).str();
    const std::vector<RecordedRequest> window = speech.Requests();

    speech.ClearRequests();
    WriteFile(dir.path() / "text.txt", c.utf8);
    const SpeakRun run =
        RunSpeak({"--token-host", tokenHost, "--speech-host", speech.HostPort(), "-q", "text.txt"}, {.folder = dir.str()});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    const std::vector<RecordedRequest> program = speech.Requests();

    ASSERT_EQ(program.size(), window.size());
    ASSERT_FALSE(window.empty());
    for (std::size_t i = 0; i < window.size(); ++i) {
      SCOPED_TRACE("request " + std::to_string(i + 1));
      EXPECT_EQ(program[i].raw, window[i].raw);
    }
  }
}

}  // namespace
}  // namespace lirato::testing
