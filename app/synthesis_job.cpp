#include "app/synthesis_job.h"

#include <utility>

#include "speech/save_folder.h"

namespace lirato {

JobReport RunSynthesisJob(SynthesisHandOver& handOver, const JobEnvironment& environment, const JobObserver& observer) {
  // The text and settings of the moment the job starts; edits and changes from here on
  // belong to the next job.
  const Text text = handOver.CopyBodyText();
  const JobSettings settings = handOver.CopySettings();
  JobReport report;
  report.job = handOver.LatestJob();
  if (observer.started) observer.started(report.job);

  const bool typed = !settings.saveFolder.empty();
  const NewFileTarget target{
      .folder = typed ? SaveFolderPath(settings.saveFolder, environment.homeFolder) : environment.outputFolder,
      .makeFolder = typed,
      .when = environment.clock(),
  };
  SynthesisOptions options;
  options.tokenHost = environment.tokenHost;
  options.speechHost = environment.speechHost;
  if (observer.progress) {
    options.progress = [&](int32_t sent, int32_t total) { observer.progress(report.job, sent, total); };
  }
  NewFileResult result = SynthesizeToNewFile(target, text, settings.synthesis, std::move(options), environment.synthesize);
  report.outcome = std::move(result.outcome);
  report.outputFile = std::move(result.path);

  // The flag drops first: a click from here on starts a job of its own rather than being
  // absorbed by one whose result is already on its way.
  handOver.EndJob();
  if (observer.finished) observer.finished(report);
  return report;
}

}  // namespace lirato
