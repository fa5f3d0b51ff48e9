#include "app/synthesis_job.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "text/code_page.h"

namespace lirato {

namespace {

// Removes what a job leaves behind when it has nothing worth keeping.
bool KeepOutputFile(const std::string& path, const SynthesisOutcome& outcome) {
  std::error_code error;
  if (outcome.succeeded()) return true;
  const bool hasContent = std::filesystem::file_size(path, error) > 0 && !error;
  if (outcome.status != SynthesisStatus::Cancelled && hasContent) return true;  // some chunks made it
  std::filesystem::remove(path, error);
  return false;
}

}  // namespace

JobReport RunSynthesisJob(SynthesisHandOver& handOver, const JobEnvironment& environment,
                          const JobObserver& observer, const std::function<bool()>& cancelled) {
  // The text of the moment the job starts; edits from here on belong to the next job.
  const Text text = handOver.CopyBodyText();
  if (observer.started) observer.started();

  JobReport report;
  const ReservedFile file = ReserveOutputFile(environment.programDirectory, environment.clock());
  if (file.path.empty()) {
    report.outcome.status = SynthesisStatus::FileNotWritable;
  } else {
    SynthesisOptions options;
    options.tokenHost = environment.tokenHost;
    options.speechHost = environment.speechHost;
    options.progress = observer.progress;
    options.cancelled = cancelled;
    report.outcome = environment.synthesize(Utf8ToAnsi(file.path), text, options);
    if (KeepOutputFile(file.path, report.outcome)) report.outputFile = file.path;
  }

  if (observer.finished) observer.finished(report);
  handOver.EndJob();
  return report;
}

}  // namespace lirato
