/*
 * Turns the argument words into a CommandLine in one left-to-right pass. Reader::Read sorts each
 * word into an input, the "--" end marker, a long option or a cluster of short options. Both
 * option paths look the option up in kOptions and pass its value to Apply, which stores it in the
 * shared line_. A value-taking option moves the shared cursor next_ forward to consume the
 * following word. Setting the action away from Speak, through --help, --version or any usage
 * problem, stops the pass, so the first of these met decides the result.
 */
#include "cli/command_line.h"

#include <array>
#include <utility>

namespace lirato::cli {
namespace {

enum class Takes { Nothing, Value };

struct KnownOption {
  std::string_view longName;  // without "--"
  char shortName;             // 0: none
  Takes takes;
};

// Both lookups scan this table in order. Apply dispatches on longName, so an entry added here has
// no effect until Apply has a branch for its name.
constexpr std::array kOptions{
    KnownOption{"output", 'o', Takes::Value},     KnownOption{"text", 't', Takes::Value},
    KnownOption{"speed", 0, Takes::Value},        KnownOption{"pitch", 0, Takes::Value},
    KnownOption{"volume", 0, Takes::Value},       KnownOption{"voice", 0, Takes::Value},
    KnownOption{"format", 0, Takes::Value},       KnownOption{"encoding", 0, Takes::Value},
    KnownOption{"token-host", 0, Takes::Value},   KnownOption{"speech-host", 0, Takes::Value},
    KnownOption{"force", 0, Takes::Nothing},      KnownOption{"quiet", 'q', Takes::Nothing},
    KnownOption{"help", 0, Takes::Nothing},       KnownOption{"version", 0, Takes::Nothing},
};

const KnownOption* FindLong(std::string_view name) {
  for (const KnownOption& option : kOptions) {
    if (option.longName == name) return &option;
  }
  return nullptr;
}

const KnownOption* FindShort(char name) {
  for (const KnownOption& option : kOptions) {
    if (option.shortName != 0 && option.shortName == name) return &option;
  }
  return nullptr;
}

// Accepts exactly one ASCII digit: "7" gives 7, while "12", "-1" and "" fail the size or range
// test and give nullopt.
[[nodiscard]] std::optional<int> Level(std::string_view value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return std::nullopt;
  return value[0] - '0';
}

class Reader {
 public:
  explicit Reader(const std::vector<std::string_view>& arguments) : arguments_(arguments) {}

  // Each Reader serves a single call, because the result is moved out at the end. The loop stops
  // early once Done is true. The for header has no increment: the body advances next_, and a
  // value-taking option may advance it again to consume the next word.
  CommandLine Read() {
    bool optionsEnded = false;
    for (next_ = 0; next_ < arguments_.size() && !Done();) {
      const std::string_view word = arguments_[next_++];
      // Once "--" has been met, every later word is an input, even "-q". A lone "-" names standard
      // input and is an input too.
      if (optionsEnded || word == "-" || !word.starts_with("-")) {
        line_.inputs.emplace_back(word);
      } else if (word == "--") {
        optionsEnded = true;
      } else if (word.starts_with("--")) {
        ReadLong(word);
      } else {
        ReadShortCluster(word);
      }
    }
    // These checks run only after every word has been read, because --text and the files may come
    // in any order. They are skipped when a problem, --help or --version has already ended the
    // reading.
    if (!Done() && line_.text && !line_.inputs.empty()) Problem(UsageProblem::TextAndFiles, "--text");
    if (!Done() && line_.output == "-" && line_.inputs.size() > 1) {
      Problem(UsageProblem::StandardOutputTwice, "--output", "-");
    }
    return std::move(line_);
  }

 private:
  [[nodiscard]] bool Done() const { return line_.action != Action::Speak; }

  // Sets UsageError, which makes Done true. Every caller returns or stops looping right after, so
  // the first problem found is the one reported.
  void Problem(UsageProblem problem, std::string_view option, std::string_view value = {}) {
    line_.action = Action::UsageError;
    line_.problem = problem;
    line_.option = std::string(option);
    line_.value = std::string(value);
  }

  // For "--speed=9", written is "--speed" and the value is "9"; without '=', written is the whole
  // word. A value option without '=' takes the next word whatever it looks like, so "--text
  // --force" speaks the text "--force".
  void ReadLong(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string_view written = word.substr(0, equals);
    const KnownOption* option = FindLong(written.substr(2));
    if (option == nullptr) {
      Problem(UsageProblem::UnknownOption, written);
      return;
    }
    if (option->takes == Takes::Nothing) {
      if (equals != std::string_view::npos) {
        Problem(UsageProblem::UnwantedValue, written);
      } else {
        Apply(*option, written, {});
      }
      return;
    }
    if (equals != std::string_view::npos) {
      Apply(*option, written, word.substr(equals + 1));
    } else if (next_ < arguments_.size()) {
      Apply(*option, written, arguments_[next_++]);
    } else {
      Problem(UsageProblem::MissingValue, written);
    }
  }

  // Walks the letters after the '-' in order. Flag letters are applied and the walk goes on. The
  // first value-taking letter takes either the rest of the word (so "-oq" writes to "q") or the
  // next word, and that ends the cluster.
  void ReadShortCluster(std::string_view word) {
    for (std::size_t i = 1; i < word.size() && !Done(); ++i) {
      const std::string written{'-', word[i]};
      const KnownOption* option = FindShort(word[i]);
      if (option == nullptr) {
        Problem(UsageProblem::UnknownOption, written);
        return;
      }
      if (option->takes == Takes::Nothing) {
        Apply(*option, written, {});
        continue;
      }
      // "-ofile" and "-qo file": the value is the rest of the word, or the next word.
      if (i + 1 < word.size()) {
        Apply(*option, written, word.substr(i + 1));
      } else if (next_ < arguments_.size()) {
        Apply(*option, written, arguments_[next_++]);
      } else {
        Problem(UsageProblem::MissingValue, written);
      }
      return;
    }
  }

  // Dispatches on the long name whatever spelling was used, so "-o" and "--output" reach the same
  // branch while problems still quote the spelling as written. A repeated option overwrites its
  // earlier value.
  void Apply(const KnownOption& option, std::string_view written, std::string_view value) {
    const std::string_view name = option.longName;
    const auto level = [&](int* target) {
      if (const std::optional<int> parsed = Level(value)) {
        *target = *parsed;
      } else {
        Problem(UsageProblem::BadValue, written, value);
      }
    };
    const auto nonEmpty = [&](std::optional<std::string>* target) {
      if (value.empty()) {
        Problem(UsageProblem::BadValue, written, value);
      } else {
        *target = std::string(value);
      }
    };
    if (name == "help") {
      line_.action = Action::Help;
    } else if (name == "version") {
      line_.action = Action::Version;
    } else if (name == "force") {
      line_.force = true;
    } else if (name == "quiet") {
      line_.quiet = true;
    } else if (name == "speed") {
      level(&line_.settings.speed);
    } else if (name == "pitch") {
      level(&line_.settings.pitch);
    } else if (name == "volume") {
      level(&line_.settings.volume);
    } else if (name == "voice") {
      // voice holds an optional<Voice>; for "default" that inner value is empty, and the empty
      // value is what gets stored.
      if (const auto voice = VoiceNamed(value)) {
        line_.settings.voice = *voice;
      } else {
        Problem(UsageProblem::BadValue, written, value);
      }
    } else if (name == "format") {
      if (const auto format = FormatNamed(value)) {
        line_.settings.format = *format;
      } else {
        Problem(UsageProblem::BadValue, written, value);
      }
    } else if (name == "output") {
      nonEmpty(&line_.output);
    } else if (name == "text") {
      line_.text = std::string(value);  // an empty text is spoken as the window speaks one
    } else if (name == "encoding") {
      nonEmpty(&line_.encoding);
    } else if (name == "token-host") {
      nonEmpty(&line_.tokenHost);
    } else if (name == "speech-host") {
      nonEmpty(&line_.speechHost);
    }
  }

  const std::vector<std::string_view>& arguments_;
  std::size_t next_ = 0;
  CommandLine line_;
};

}  // namespace

// The command-line names differ from the enumerators: both "expressive-" names map to the
// Emotional voices.
std::optional<std::optional<Voice>> VoiceNamed(std::string_view name) {
  if (name == "default") return std::make_optional(std::optional<Voice>());
  if (name == "standard-male") return Voice::StandardMale;
  if (name == "standard-female") return Voice::StandardFemale;
  if (name == "expressive-male") return Voice::EmotionalMale;
  if (name == "expressive-female") return Voice::EmotionalFemale;
  return std::nullopt;
}

std::optional<AudioFormat> FormatNamed(std::string_view name) {
  if (name == "mp3") return AudioFormat::Mp3;
  if (name == "pcm-16k") return AudioFormat::Pcm16k;
  if (name == "pcm-8k") return AudioFormat::Pcm8k;
  if (name == "wav") return AudioFormat::Wav;
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string_view>& arguments) { return Reader(arguments).Read(); }

}  // namespace lirato::cli
