// One synthesis job: a private copy of the body text, a fresh time-stamped file beside the
// program, SynthesizeToFile, and the outcome handed to plain callbacks. No window here;
// the clock, the program directory and the synthesis routine can be swapped in tests.
//
//   JobReport report = RunSynthesisJob(handOver, JobEnvironment{}, observer, [&] { return stop.load(); });
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/output_file.h"
#include "app/synthesis_hand_over.h"
#include "speech/synthesize_to_file.h"
#include "text/date_time_text.h"
#include "text/text.h"

namespace lirato {

using SynthesizeFunction =
    std::function<SynthesisOutcome(const Text& outputPath, const Text& text, const SynthesisOptions& options)>;

struct JobEnvironment {
  std::string programDirectory = ProgramDirectory();
  std::function<DateTime()> clock = LocalDateTimeNow;
  SynthesizeFunction synthesize = [](const Text& outputPath, const Text& text, const SynthesisOptions& options) {
    return SynthesizeToFile(outputPath, text, options);
  };
  // The program's build settings; omitted: the hosts compiled into the speech client.
  std::optional<Text> tokenHost;
  std::optional<Text> speechHost;
};

struct JobReport {
  SynthesisOutcome outcome;
  std::string outputFile;  // UTF-8 path of the file the job left behind; empty when none
};

// Called on the worker thread; each may be empty.
struct JobObserver {
  std::function<void()> started;
  std::function<void(int32_t sent, int32_t total)> progress;
  std::function<void(const JobReport&)> finished;  // before the request flag is cleared
};

// Runs one job and clears SynthesisPending at its end. A job whose file cannot be
// created reports FileNotWritable without contacting the service; a cancelled job, or a
// failed one that wrote nothing, removes its file.
JobReport RunSynthesisJob(SynthesisHandOver& handOver, const JobEnvironment& environment,
                          const JobObserver& observer, const std::function<bool()>& cancelled);

}  // namespace lirato
