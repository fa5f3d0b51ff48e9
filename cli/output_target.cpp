/*
 * Works out where one input's audio goes from the command line and turns input names into output
 * names. ReplaceExtension builds those names, and TargetFor chooses standard output, a named file,
 * a file named after the input, or a time-stamped name. Both work on paths as byte strings split
 * at the last '/' and never touch the file system.
 */
#include "cli/output_target.h"

#include "speech/output_file.h"

namespace lirato::cli {

// A dot counts only after the last slash and not as the name's first byte. So "dir.v2/notes"
// becomes "dir.v2/notes.mp3", ".profile" becomes ".profile.mp3", and "a/b.tar.gz" loses only
// ".gz".
std::string ReplaceExtension(std::string_view path, std::string_view extension) {
  const std::size_t slash = path.rfind('/');
  const std::size_t nameAt = slash == std::string_view::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string_view::npos && dot > nameAt;
  std::string replaced(path.substr(0, hasExtension ? dot : path.size()));
  replaced += '.';
  replaced += extension;
  return replaced;
}

OutputTarget TargetFor(const TargetQuestion& question) {
  OutputTarget target;
  // Text from --text or standard input has no file name to borrow, so it falls back to a
  // time-stamped name.
  const bool fromFile = !question.input.empty() && question.input != "-";
  if (question.output == "-") {
    target.kind = OutputTarget::Kind::StandardOutput;
    return target;
  }
  // Without -o, "ch/1.txt" with mp3 gives path "ch/1.mp3" and folder "ch", while a bare "1.txt"
  // gives folder ".".
  if (!question.output) {
    if (!fromFile) {
      target.kind = OutputTarget::Kind::TimeStamped;
      target.folder = ".";
      return target;
    }
    target.path = ReplaceExtension(question.input, question.extension);
    const std::size_t slash = target.path.rfind('/');
    target.folder = slash == std::string::npos ? "." : DirectoryWithoutTrailingSeparator(target.path.substr(0, slash));
    return target;
  }
  const std::string& output = *question.output;
  // With several inputs, -o is always read as a folder, so each input gets its own name.
  const bool folder = question.inputCount > 1 || output.ends_with('/') || question.outputIsDirectory;
  if (!folder) {
    target.path = output;
    const std::size_t slash = output.rfind('/');
    target.folder = slash == std::string::npos ? "." : DirectoryWithoutTrailingSeparator(output.substr(0, slash));
    return target;
  }
  // makeFolder is set only on this branch, where -o names a folder.
  target.folder = DirectoryWithoutTrailingSeparator(output);
  target.makeFolder = true;
  if (!fromFile) {
    target.kind = OutputTarget::Kind::TimeStamped;
    return target;
  }
  // Only the input's file name is kept, so "ch/1.txt" with -o "out/" gives "out/1.mp3". Inputs
  // from different folders with one name meet at one path, which SpeakInput's written set then
  // refuses.
  const std::size_t slash = question.input.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? question.input : question.input.substr(slash + 1);
  target.path = target.folder + "/" + ReplaceExtension(name, question.extension);
  return target;
}

}  // namespace lirato::cli
