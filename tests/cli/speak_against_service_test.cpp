// lirato-speak against the local speech service started here: files in different
// encodings into a folder, a text into a player's pipe, a missing input among good ones,
// and an existing output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/speak_process.h"
#include "tests/service/audio_check.h"
#include "tests/service/service_process.h"
#include "tests/support/command_output.h"
#include "tests/support/temp_directory.h"
#include "tests/support/wav_audio.h"
#include "text/code_page.h"

namespace lirato::testing {
namespace {

class SpeakAgainstService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new ServiceProcess({"--workers=2"}); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(service_->Started()); }

  // The program's words for this service, then args.
  static std::vector<std::string> Speak(std::vector<std::string> args) {
    args.insert(args.begin(), {"--token-host", service_->TokenHost(), "--speech-host", service_->SpeechHost()});
    return args;
  }

  static ServiceProcess* service_;
  TempDirectory dir_;
};

ServiceProcess* SpeakAgainstService::service_ = nullptr;

TEST_F(SpeakAgainstService, TwoFilesInDifferentEncodingsIntoAFolder) {
  WriteFile(dir_.path() / "ch1.txt", "第一章。今天天气很好，我们去公园散步。\n");             // UTF-8
  WriteFile(dir_.path() / "ch2.txt", Gbk("第二章。春天来了，花儿都开了，小鸟在树上唱歌。\n").str());  // GBK
  struct Case {
    const char* format;
    const char* extension;
    const char* aue;
  };
  for (const Case& c : {Case{"mp3", "mp3", "3"}, Case{"wav", "wav", "6"}, Case{"pcm-8k", "pcm", "5"}}) {
    SCOPED_TRACE(c.format);
    const SpeakRun run = RunSpeak(Speak({"ch1.txt", "ch2.txt", "-o", "out", "--format", c.format}), {.folder = dir_.str()});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.out.empty());
    for (const char* name : {"ch1", "ch2"}) {
      const auto path = dir_.path() / "out" / (std::string(name) + "." + c.extension);
      const std::optional<std::string> audio = ReadFile(path);
      ASSERT_TRUE(audio) << path;
      const DecodedAudio decoded = DecodeAudio(*audio, c.aue);
      EXPECT_TRUE(decoded.decoded) << path << ": " << decoded.diagnostics;
      // About a dozen syllables each: a second or more, whole.
      EXPECT_GT(decoded.seconds, 1.0) << path;
      // Each line names the file it wrote.
      EXPECT_NE(run.err.find(path.lexically_relative(dir_.path()).string()), std::string::npos) << run.err;
    }
  }
}

TEST_F(SpeakAgainstService, TextToStandardOutputPipedIntoMpg123) {
  std::string command = std::string(LIRATO_SPEAK_PROGRAM);
  for (const std::string& word : Speak({"-q", "-t", "你好，世界。今天天气很好。", "-o", "-"})) command += " '" + word + "'";
  const std::string decoded = (dir_.path() / "decoded.wav").string();
  // The program's own status comes back through a file, as the pipe's is mpg123's.
  // Braced, so that the test's own standard input goes to the group and mpg123 reads the pipe.
  const CommandOutput run = RunCommand("{ ( LANG=C " + command + "; echo $? > '" + dir_.str() + "/status' ) | mpg123 -q -w '" +
                                       decoded + "' -; }");
  EXPECT_EQ(run.exitStatus, 0) << run.output;
  EXPECT_EQ(ReadFile(dir_.path() / "status"), "0\n") << run.output;
  EXPECT_GT(SoxDuration(decoded), 1.0);
  // Nothing left in the current folder: the audio went down the pipe.
  EXPECT_TRUE(run.output.empty()) << run.output;
}

TEST_F(SpeakAgainstService, AMissingFileFailsAndTheOtherIsStillWritten) {
  WriteFile(dir_.path() / "there.txt", "你好。");
  const SpeakRun run = RunSpeak(Speak({"missing.txt", "there.txt", "-o", "out/"}), {.folder = dir_.str()});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.err.find("lirato-speak: missing.txt: cannot be read: no such file\n"), std::string::npos) << run.err;
  const std::optional<std::string> audio = ReadFile(dir_.path() / "out" / "there.mp3");
  ASSERT_TRUE(audio);
  EXPECT_TRUE(DecodeAudio(*audio, "3").decoded);
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "out" / "missing.mp3"));
}

TEST_F(SpeakAgainstService, AnExistingOutputIsReplacedOnlyWithForce) {
  WriteFile(dir_.path() / "a.txt", "你好。");
  WriteFile(dir_.path() / "a.mp3", "the user's own file");
  const SpeakRun refused = RunSpeak(Speak({"a.txt"}), {.folder = dir_.str()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.err, "lirato-speak: a.txt: 'a.mp3' exists (use --force to overwrite it)\n");
  EXPECT_EQ(ReadFile(dir_.path() / "a.mp3"), "the user's own file");

  const SpeakRun forced = RunSpeak(Speak({"--force", "-q", "a.txt"}), {.folder = dir_.str()});
  EXPECT_EQ(forced.exitStatus, 0) << forced.err;
  EXPECT_TRUE(DecodeAudio(ReadFile(dir_.path() / "a.mp3").value_or(""), "3").decoded);
  // No hidden replacement left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path())) ++files;
  EXPECT_EQ(files, 2);
}

TEST_F(SpeakAgainstService, ChineseMessagesAfterTheLocale) {
  const SpeakRun run =
      RunSpeak(Speak({"missing.txt"}), {.folder = dir_.str(), .environment = {"LANG=zh_CN.UTF-8"}});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.err, "lirato-speak: missing.txt: 无法读取：文件不存在\n");
}

TEST_F(SpeakAgainstService, StandardInputIntoATimeStampedFile) {
  const SpeakRun run = RunSpeak(Speak({"-q"}), {.folder = dir_.str(), .input = Gbk("标准输入的文本。").str()});
  EXPECT_EQ(run.exitStatus, 0) << run.err;
  int found = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("yuyin") && name.ends_with(".mp3")) {
      ++found;
      EXPECT_TRUE(DecodeAudio(ReadFile(entry.path()).value_or(""), "3").decoded);
    }
  }
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace lirato::testing
