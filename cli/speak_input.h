// One input of lirato-speak from its bytes to its audio file: read, decoded (detected or
// named encoding), its output chosen and opened without overwriting anything unless asked,
// then the window's job (SynthesizeIntoOpenFile). A failure is said with the input's name
// and the reason; the other inputs are the caller's to run.
//
//   InputResult r = SpeakInput({.path = "a.txt"}, run, display, &written);
//   if (!r.succeeded) exitStatus = 1;
#pragma once

#include <optional>
#include <set>
#include <string>

#include "cli/progress_display.h"
#include "speech/message_language.h"
#include "speech/synthesis_settings.h"
#include "speech/synthesize_to_new_file.h"
#include "text/text.h"

namespace lirato::cli {

struct InputSource {
  std::string path{};                 // a file, or "-" for standard input; ignored with text
  std::optional<std::string> text{};  // --text's bytes
};

struct RunSettings {
  SynthesisSettings settings;
  std::optional<std::string> output{};    // -o
  std::optional<std::string> encoding{};  // --encoding
  std::optional<Text> tokenHost{};
  std::optional<Text> speechHost{};
  std::size_t inputCount = 1;
  bool force = false;
  bool quiet = false;
  Language language = Language::English;
  SynthesizeFunction synthesize;  // empty: SynthesizeToFile
};

struct InputResult {
  bool succeeded = false;
  bool cancelled = false;  // a quit request ended it
  std::string path{};        // the file kept ("-" for standard output); empty when none
};

// written: the files this run has written so far; the new one is added, and one that would
// be written twice is refused. An existing file is replaced only with force, and then only
// once the new one holds audio: it is written beside it under a hidden name and renamed.
InputResult SpeakInput(const InputSource& source, const RunSettings& run, ProgressDisplay& display,
                       std::set<std::string>* written);

}  // namespace lirato::cli
