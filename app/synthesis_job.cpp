#include "app/synthesis_job.h"

#include <utility>

namespace lirato {

namespace {

// The job alone decides what stays: audio is kept, whatever ended the job; an empty file goes.
void KeepOrRemove(OutputFile& file, JobReport* report) {
  if (file.Size() <= 0) {
    file.Remove();
    return;
  }
  report->outputFile = file.path();
  if (!file.Close() && report->outcome.succeeded()) {
    report->outcome.status = SynthesisStatus::FileNotWritable;
    report->outcome.fileError = file.error();
  }
}

}  // namespace

JobReport RunSynthesisJob(SynthesisHandOver& handOver, const JobEnvironment& environment, const JobObserver& observer) {
  // The text of the moment the job starts; edits from here on belong to the next job.
  const Text text = handOver.CopyBodyText();
  JobReport report;
  report.job = handOver.LatestJob();
  if (observer.started) observer.started(report.job);

  OutputFile file = OutputFile::Reserve(environment.outputFolder, environment.clock());
  if (!file.IsOpen()) {
    report.outcome.status = SynthesisStatus::FileNotWritable;
    report.outcome.fileError = file.error();
  } else {
    SynthesisOptions options;
    options.tokenHost = environment.tokenHost;
    options.speechHost = environment.speechHost;
    if (observer.progress) {
      options.progress = [&](int32_t sent, int32_t total) { observer.progress(report.job, sent, total); };
    }
    report.outcome = environment.synthesize(file, text, options);
    KeepOrRemove(file, &report);
  }

  // The flag drops first: a click from here on starts a job of its own rather than being
  // absorbed by one whose result is already on its way.
  handOver.EndJob();
  if (observer.finished) observer.finished(report);
  return report;
}

}  // namespace lirato
