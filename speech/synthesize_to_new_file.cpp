/*
 * Runs one job into a fresh file. SynthesizeToNewFile makes the folder when asked and reserves the
 * file, failing with FileNotWritable and the cause before any request is sent. It then hands the
 * open file to SynthesizeIntoOpenFile, which runs the synthesis with settings' form fields and
 * then keeps or removes the file.
 */
#include "speech/synthesize_to_new_file.h"

#include <utility>

#include "speech/save_folder.h"

namespace lirato {

NewFileResult SynthesizeToNewFile(const NewFileTarget& target, const Text& text, const SynthesisSettings& settings,
                                  SynthesisOptions options, const SynthesizeFunction& synthesize) {
  NewFileResult result;
  // Fills in the status and cause, then returns a copy of result; its path stays empty.
  const auto fail = [&result](int error) {
    result.outcome.status = SynthesisStatus::FileNotWritable;
    result.outcome.fileError = error;
    return result;
  };
  // No silent fallback: the user named this folder, so its failure is the job's.
  if (target.makeFolder) {
    if (const int error = MakeSaveFolder(target.folder)) return fail(error);
  }
  OutputFile file = OutputFile::Reserve(target.folder, target.when, 9999, AudioFormatExtension(settings.format));
  if (!file.IsOpen()) return fail(file.error());
  return SynthesizeIntoOpenFile(file, text, settings, std::move(options), synthesize);
}

NewFileResult SynthesizeIntoOpenFile(OutputFile& file, const Text& text, const SynthesisSettings& settings,
                                     SynthesisOptions options, const SynthesizeFunction& synthesize) {
  NewFileResult result;
  // Only these five form fields come from settings: clientIdentifier, the hosts and progress stay
  // as the caller passed them.
  const SynthesisOptions fields = OptionsFor(settings);
  options.speed = fields.speed;
  options.pitch = fields.pitch;
  options.volume = fields.volume;
  options.voice = fields.voice;
  options.audioFormat = fields.audioFormat;
  // An empty synthesize falls back to SynthesizeToFile.
  result.outcome = synthesize ? synthesize(file, text, options) : SynthesizeToFile(file, text, options);

  // Audio is kept, whatever ended the job; an empty file goes.
  if (file.Size() <= 0) {
    file.Remove();
    return result;
  }
  result.path = file.path();
  // A failed close turns only a successful outcome into FileNotWritable; an earlier failure keeps
  // its own status, and path stays set either way.
  if (!file.Close() && result.outcome.succeeded()) {
    result.outcome.status = SynthesisStatus::FileNotWritable;
    result.outcome.fileError = file.error();
  }
  return result;
}

}  // namespace lirato
