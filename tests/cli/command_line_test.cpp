// The command line as a table: each row a command line and what it must mean.
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lirato::cli {
namespace {

// Builds the trace label, with a space after each word: {"a.txt", "-o"} gives "a.txt -o ".
std::string Join(const std::vector<std::string_view>& words) {
  std::string joined;
  for (const auto word : words) joined += std::string(word) + " ";
  return joined;
}

// Each row gives the arguments and the settings, output and inputs they must produce; {} settings
// means a default-built SynthesisSettings.
TEST(ParseCommandLine, Options) {
  struct Case {
    std::vector<std::string_view> arguments;
    SynthesisSettings settings;
    std::optional<std::string> output;
    std::vector<std::string> inputs;
  };
  // Each of these differs from the defaults only in the fields set here, and rows compare them by
  // SynthesisSettings equality.
  SynthesisSettings fast;
  fast.speed = 9;
  SynthesisSettings everything;
  everything.speed = 0;
  everything.pitch = 3;
  everything.volume = 9;
  everything.voice = Voice::EmotionalFemale;
  everything.format = AudioFormat::Wav;
  SynthesisSettings pcm8;
  pcm8.format = AudioFormat::Pcm8k;
  pcm8.voice = Voice::StandardMale;
  // "--voice=default" expecting {} means naming the default voice compares equal to naming none;
  // "-oout.mp3" shows a short option's value may be attached; a lone "-" is kept as an input.
  const std::vector<Case> cases = {
      {{}, {}, std::nullopt, {}},
      {{"a.txt"}, {}, std::nullopt, {"a.txt"}},
      // Options among the files, as a shell's glob leaves them.
      {{"ch1.txt", "ch2.txt", "-o", "out/"}, {}, "out/", {"ch1.txt", "ch2.txt"}},
      {{"--speed=9", "a.txt"}, fast, std::nullopt, {"a.txt"}},
      {{"--speed", "9", "a.txt"}, fast, std::nullopt, {"a.txt"}},
      {{"--speed=0", "--pitch", "3", "--volume=9", "--voice", "expressive-female", "--format=wav"},
       everything, std::nullopt, {}},
      {{"--format", "pcm-8k", "--voice=standard-male"}, pcm8, std::nullopt, {}},
      {{"--voice=default"}, {}, std::nullopt, {}},
      {{"-oout.mp3", "a.txt"}, {}, "out.mp3", {"a.txt"}},
      {{"--output=-", "a.txt"}, {}, "-", {"a.txt"}},
      {{"-", "-o", "x.mp3"}, {}, "x.mp3", {"-"}},
      // After "--" every word is a file, even one that looks like an option.
      {{"--", "-o", "--speed=9"}, {}, std::nullopt, {"-o", "--speed=9"}},
  };
  for (const Case& c : cases) {
    // Labels any failure below with the joined arguments of the row.
    SCOPED_TRACE(Join(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    // ASSERT returns from the whole test, so the rows after a rejected line go unchecked;
    // line.option shows which option was refused.
    ASSERT_EQ(line.action, Action::Speak) << line.option;
    EXPECT_EQ(line.settings, c.settings);
    EXPECT_EQ(line.output, c.output);
    EXPECT_EQ(line.inputs, c.inputs);
  }
}

// "-qt" bundles -q and -t, and the next word becomes the value of -t because it is the last letter
// of the bundle.
TEST(ParseCommandLine, FlagsTextAndHosts) {
  const CommandLine line = ParseCommandLine({"-qt", "你好", "--force", "--encoding", "gbk", "--token-host=h:1",
                                             "--speech-host", "h:2"});
  ASSERT_EQ(line.action, Action::Speak);
  EXPECT_TRUE(line.quiet);
  EXPECT_TRUE(line.force);
  EXPECT_EQ(line.text, "你好");
  EXPECT_EQ(line.encoding, "gbk");
  EXPECT_EQ(line.tokenHost, "h:1");
  EXPECT_EQ(line.speechHost, "h:2");

  // An empty text is a text: the window speaks an empty body too.
  EXPECT_EQ(ParseCommandLine({"--text="}).text, "");
}

// Once --help or --version is read, later arguments are not checked: "--speed=12" after
// "--version" is never reported.
TEST(ParseCommandLine, HelpAndVersionEndTheReading) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"a.txt", "--version", "--speed=12"}).action, Action::Version);
  // A problem met first wins, as getopt reports it.
  EXPECT_EQ(ParseCommandLine({"--speed=12", "--help"}).action, Action::UsageError);
}

// Each row gives the problem, the option as it is reported (the long name for long options, the
// single letter for short ones) and the offending value, empty where there is none.
TEST(ParseCommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string_view> arguments;
    UsageProblem problem;
    std::string option;
    std::string value;
  };
  // "--spe=5" shows a long option is never matched by a prefix; "-qx" reports only "-x";
  // TextAndFiles names "--text" even when "-t" was typed; "-o -" with two inputs is
  // StandardOutputTwice.
  const std::vector<Case> cases = {
      {{"--speed", "12"}, UsageProblem::BadValue, "--speed", "12"},
      {{"--speed=-1"}, UsageProblem::BadValue, "--speed", "-1"},
      {{"--pitch="}, UsageProblem::BadValue, "--pitch", ""},
      {{"--volume", "5.0"}, UsageProblem::BadValue, "--volume", "5.0"},
      {{"--volume", " 5"}, UsageProblem::BadValue, "--volume", " 5"},
      {{"--voice", "标准男"}, UsageProblem::BadValue, "--voice", "标准男"},
      {{"--format", "ogg"}, UsageProblem::BadValue, "--format", "ogg"},
      {{"--format", "MP3"}, UsageProblem::BadValue, "--format", "MP3"},
      {{"--output="}, UsageProblem::BadValue, "--output", ""},
      {{"--encoding="}, UsageProblem::BadValue, "--encoding", ""},
      {{"--speed"}, UsageProblem::MissingValue, "--speed", ""},
      {{"a.txt", "-o"}, UsageProblem::MissingValue, "-o", ""},
      {{"-qt"}, UsageProblem::MissingValue, "-t", ""},
      {{"--force=yes"}, UsageProblem::UnwantedValue, "--force", ""},
      {{"--colour"}, UsageProblem::UnknownOption, "--colour", ""},
      {{"--spe=5"}, UsageProblem::UnknownOption, "--spe", ""},
      {{"-x", "a.txt"}, UsageProblem::UnknownOption, "-x", ""},
      {{"-qx"}, UsageProblem::UnknownOption, "-x", ""},
      {{"-t", "你好", "a.txt"}, UsageProblem::TextAndFiles, "--text", ""},
      {{"-o", "-", "a.txt", "b.txt"}, UsageProblem::StandardOutputTwice, "--output", "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.arguments));
    const CommandLine line = ParseCommandLine(c.arguments);
    // EXPECT rather than ASSERT, so every field of a failing row is reported and later rows still
    // run.
    EXPECT_EQ(line.action, Action::UsageError);
    EXPECT_EQ(line.problem, c.problem);
    EXPECT_EQ(line.option, c.option);
    EXPECT_EQ(line.value, c.value);
  }
}

}  // namespace
}  // namespace lirato::cli
