/*
 * Runs one input through to an audio file. InputRun reads the bytes from --text, standard input or
 * a file and decodes them. It asks TargetFor where the audio goes, opens that output, and hands
 * the text to SynthesizeIntoOpenFile, with progress sent to the shared ProgressDisplay. Every
 * failure goes through Fail, which says one line and marks the single InputResult returned from
 * each exit. The caller's written set spans the inputs: Open refuses a path already in it, and
 * Speak adds each kept file. With force, an existing file is replaced by a hidden file renamed
 * over it only after synthesis.
 */
#include "cli/speak_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "cli/messages.h"
#include "cli/output_target.h"
#include "speech/output_file.h"
#include "speech/save_folder.h"
#include "text/text_file_decoding.h"

namespace lirato::cli {
namespace {

// The whole content of fd; errno of the failure otherwise.
int ReadAll(int fd, std::string* bytes) {
  // Reads in 64 KiB pieces until end of file and retries reads cut short by a signal. Bytes read
  // before an error stay appended to *bytes.
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    bytes->append(buffer, static_cast<std::size_t>(got));
  }
}

int ReadFile(const std::string& path, std::string* bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  // A directory is reported as EISDIR without any read being tried.
  int error = ::fstat(fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
  if (error == 0) error = ReadAll(fd, bytes);
  ::close(fd);
  return error;
}

[[nodiscard]] bool IsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Compares device and inode, so two spellings of one file match, while a path that does not exist
// yet never matches.
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The hidden name beside path under which a replacement is written before it takes path's place.
[[nodiscard]] std::string ReplacementPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
  // For "out/a.mp3" in process 42 this gives "out/.a.mp3.42.part". The same folder keeps the later
  // rename on one file system, and the process id keeps runs at once apart.
  return path.substr(0, nameAt) + "." + path.substr(nameAt) + "." + std::to_string(::getpid()) + ".part";
}

class InputRun {
 public:
  // Holds references to source, run and display, so they must outlive the run; SpeakInput builds
  // and runs it in one expression.
  InputRun(const InputSource& source, const RunSettings& run, ProgressDisplay& display, std::set<std::string>* written)
      : source_(source),
        run_(run),
        display_(display),
        written_(written),
        name_(InputName(run.language, source.path, source.text.has_value())) {}

  InputResult Run() {
    std::string bytes;
    if (source_.text) {
      bytes = *source_.text;
    } else if (const int error = source_.path == "-" ? ReadAll(STDIN_FILENO, &bytes) : ReadFile(source_.path, &bytes)) {
      return Fail(ReadReason(run_.language, error));
    }
    const TextFileDecoding decoding = DecodeTextFile(bytes, run_.encoding.value_or(""));
    if (decoding.refusal != TextFileRefusal::None) return Fail(DecodingReason(run_.language, decoding));

    const std::optional<std::string>& output = run_.output;
    // Only a real -o path is checked on disk; "-" never counts as a folder.
    const OutputTarget target = TargetFor({
        .output = output,
        .inputCount = run_.inputCount,
        .outputIsDirectory = output && *output != "-" && IsDirectory(*output),
        .input = source_.text ? std::string_view() : std::string_view(source_.path),
        .extension = AudioFormatExtension(run_.settings.format),
    });
    OutputFile file;
    std::string replacing;  // the existing file a --force run replaces at its end
    // Open has already said why when it returns false, so result_ is returned as it stands.
    if (!Open(target, &file, &replacing)) return result_;
    return Speak(decoding.text, file, replacing);
  }

 private:
  InputResult Fail(const std::string& reason) {
    display_.Say(FailureLine(run_.language, name_, reason));
    result_.succeeded = false;
    return result_;
  }

  // Reports an errno as a FileNotWritable outcome so file errors read like synthesis failures. It
  // always returns false, so callers can return its value.
  bool FailFile(int error) {
    SynthesisOutcome outcome;
    outcome.status = SynthesisStatus::FileNotWritable;
    outcome.fileError = error;
    Fail(SynthesisReason(run_.language, outcome, false));
    return false;
  }

  // Opens the output of target into file; false (said) when it must not or cannot be.
  bool Open(const OutputTarget& target, OutputFile* file, std::string* replacing) {
    if (target.makeFolder) {
      // A nonzero result from MakeSaveFolder is taken as an errno.
      if (const int error = MakeSaveFolder(target.folder)) return FailFile(error);
    }
    switch (target.kind) {
      case OutputTarget::Kind::StandardOutput:
        *file = OutputFile::ForDescriptor(STDOUT_FILENO, "-");
        return file->IsOpen() || FailFile(file->error());
      case OutputTarget::Kind::TimeStamped:
        *file = OutputFile::Reserve(target.folder, LocalDateTimeNow(), 9999, AudioFormatExtension(run_.settings.format));
        return file->IsOpen() || FailFile(file->error());
      case OutputTarget::Kind::File:
        break;
    }
    // This check comes before anything is created, so an output that is its own input is refused
    // even with force.
    if (!source_.text && source_.path != "-" && SameFile(source_.path, target.path)) {
      Fail(OutputIsInputReason(run_.language, target.path));
      return false;
    }
    // A path written earlier in this run is refused even with force, so two inputs never overwrite
    // each other's audio.
    if (written_->contains(target.path)) {
      Fail(OutputTakenReason(run_.language, target.path));
      return false;
    }
    if (file->Create(target.path)) return true;
    // Only EEXIST leads on to the force path; any other error is final.
    if (file->error() != EEXIST) return FailFile(file->error());
    if (!run_.force) {
      Fail(OutputExistsReason(run_.language, target.path));
      return false;
    }
    // The old file stays until the new one holds audio: a failed run must not cost it.
    if (!file->Create(ReplacementPath(target.path))) return FailFile(file->error());
    *replacing = target.path;
    return true;
  }

  InputResult Speak(const Text& text, OutputFile& file, const std::string& replacing) {
    SynthesisOptions options;
    options.tokenHost = run_.tokenHost;
    options.speechHost = run_.speechHost;
    // The callback captures this, so it must not be called after this InputRun ends.
    options.progress = [this](int32_t done, int32_t total) { display_.Update(done, total); };
    // Start before synthesis and End after it clear the line before any result message is said.
    display_.Start(name_, ChunkCount(text));
    NewFileResult result = SynthesizeIntoOpenFile(file, text, run_.settings, std::move(options), run_.synthesize);
    display_.End();

    // Only a replacement run that kept a file renames it; an empty result.path leaves the old file
    // untouched.
    if (!replacing.empty() && !result.path.empty()) {
      if (::rename(result.path.c_str(), replacing.c_str()) != 0) {
        const int error = errno;
        ::unlink(result.path.c_str());
        result.path.clear();
        // A failed rename turns a success or a cancellation into a file error carrying rename's
        // errno, while an earlier failure keeps its own status.
        if (result.outcome.succeeded() || result.outcome.status == SynthesisStatus::Cancelled) {
          result.outcome.status = SynthesisStatus::FileNotWritable;
          result.outcome.fileError = error;
        }
      } else {
        result.path = replacing;
      }
    }
    result_.path = result.path;
    result_.cancelled = result.outcome.status == SynthesisStatus::Cancelled;
    // Only real files enter written_, so standard output can serve every input.
    if (!result.path.empty() && result.path != "-") written_->insert(result.path);
    // The last argument tells the reason whether a file was still kept.
    if (!result.outcome.succeeded()) Fail(SynthesisReason(run_.language, result.outcome, !result.path.empty()));
    result_.succeeded = result.outcome.succeeded();
    // Quiet silences only this line; failures are still said.
    if (!run_.quiet && !result.path.empty() && result.path != "-") {
      display_.Say(WrittenLine(run_.language, name_, result.path));
    }
    return result_;
  }

  const InputSource& source_;
  const RunSettings& run_;
  ProgressDisplay& display_;
  std::set<std::string>* written_;
  const std::string name_;
  InputResult result_;
};

}  // namespace

InputResult SpeakInput(const InputSource& source, const RunSettings& run, ProgressDisplay& display,
                       std::set<std::string>* written) {
  return InputRun(source, run, display, written).Run();
}

}  // namespace lirato::cli
