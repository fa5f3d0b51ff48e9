// One synthesis job: private copies of the body text and the settings, a fresh
// time-stamped file in the save folder (SynthesizeToNewFile), and the outcome handed to
// plain callbacks. No window here; the clock, the folders and the synthesis routine can be
// swapped in tests.
//
//   JobReport report = RunSynthesisJob(handOver, JobEnvironment{}, observer);
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/output_folder.h"
#include "app/synthesis_hand_over.h"
#include "speech/output_file.h"
#include "speech/synthesize_to_file.h"
#include "speech/synthesize_to_new_file.h"
#include "text/date_time_text.h"
#include "text/text.h"

namespace lirato {

// Makes the worker's thread running body; may throw std::system_error like std::thread.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

struct JobEnvironment {
  // Where files are written when no save folder is typed, the file system's own bytes; the
  // program picks it with ChooseOutputFolder.
  std::string outputFolder = ProgramDirectory();
  // Where "~" and relative save folders start.
  std::string homeFolder = HomeFolder();
  std::function<DateTime()> clock = LocalDateTimeNow;
  SynthesizeFunction synthesize = [](OutputFile& file, const Text& text, const SynthesisOptions& options) {
    return SynthesizeToFile(file, text, options);
  };
  ThreadStarter startThread = [](std::function<void()> body) { return std::thread(std::move(body)); };
  // The program's build settings; omitted: the hosts compiled into the speech client.
  std::optional<Text> tokenHost;
  std::optional<Text> speechHost;
};

struct JobReport {
  uint64_t job = 0;  // SynthesisHandOver::LatestJob() when the job started
  SynthesisOutcome outcome;
  std::string outputFile;  // path of the file the job left behind (file-system bytes); empty when none
};

// Called on the worker thread; each may be empty.
struct JobObserver {
  std::function<void(uint64_t job)> started;
  std::function<void(uint64_t job, int32_t sent, int32_t total)> progress;
  std::function<void(const JobReport&)> finished;  // after the request flag is cleared
};

// Runs one job and clears SynthesisPending at its end, before reporting. A typed save
// folder is expanded (SaveFolderPath) and made when missing; a folder that cannot be made or
// a file that cannot be created reports FileNotWritable, with the cause, without contacting
// the service, and never falls back to another folder. Whatever ended it, a quit request included, the job keeps its file when it holds
// audio (whole chunks only) and removes it when it is empty.
JobReport RunSynthesisJob(SynthesisHandOver& handOver, const JobEnvironment& environment, const JobObserver& observer);

}  // namespace lirato
