// The command line of lirato-speak, read by a pure function: options in any order among
// the files (GNU style: "--name=value" or "--name value", "-o value" or "-ovalue", "-q"
// bundled with others, "--" ends the options, "-" alone is standard input).
//
//   CommandLine c = ParseCommandLine({"-o", "out/", "a.txt", "--speed=9"});
//   // c.action == Action::Speak, c.output == "out/", c.settings.speed == 9
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "speech/synthesis_settings.h"

namespace lirato::cli {

enum class Action { Speak, Help, Version, UsageError };

enum class UsageProblem {
  None,
  UnknownOption,       // option: as written
  MissingValue,        // option: the one that needs a value
  UnwantedValue,       // option: a flag given "=value"
  BadValue,            // option and value: a value outside the option's choices or range
  TextAndFiles,        // --text together with FILE arguments
  StandardOutputTwice, // "-o -" with several inputs
};

struct CommandLine {
  Action action = Action::Speak;
  UsageProblem problem = UsageProblem::None;
  std::string option;  // the option the problem is about, as written ("--speed", "-o")
  std::string value;   // the value refused

  SynthesisSettings settings;
  std::optional<std::string> output;      // -o; "-" is standard output
  std::optional<std::string> text;        // -t
  std::optional<std::string> encoding;    // --encoding
  std::optional<std::string> tokenHost;   // --token-host
  std::optional<std::string> speechHost;  // --speech-host
  bool force = false;
  bool quiet = false;
  std::vector<std::string> inputs;  // FILE arguments in order; "-" is standard input
};

// The first problem found ends the reading (Action::UsageError); --help and --version end
// it as they are met. A level is the digits 0 to 9 alone ("12", "-1", " 5" and "" are
// refused); a voice and a format are the names lirato-speak --help lists.
[[nodiscard]] CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments);

// The voice named ("default" gives the service's own, nullopt inside) or the format named;
// nullopt (outer) for any other name.
[[nodiscard]] std::optional<std::optional<Voice>> VoiceNamed(std::string_view name);
[[nodiscard]] std::optional<AudioFormat> FormatNamed(std::string_view name);

}  // namespace lirato::cli
