// Where each input's audio goes, for every shape of -o.
#include "cli/output_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace lirato::cli {
namespace {

using Kind = OutputTarget::Kind;

// Each row asks where one input goes; a null output means no -o, and an empty input stands for
// --text.
TEST(TargetFor, EveryShapeOfOutput) {
  struct Case {
    const char* what;
    const char* output;  // nullptr: no -o
    std::size_t inputCount;
    bool outputIsDirectory;
    const char* input;
    const char* extension;
    Kind kind;
    std::string path;
    std::string folder;
    bool makeFolder;
  };
  // -o is taken as a folder when there are several inputs, when it ends in a slash or when it
  // already is a directory; then makeFolder is true. Without a file name, text or "-" gets a
  // TimeStamped target in "." or the -o folder; "/" yields folder "" and path "/a.mp3"; "-" yields
  // StandardOutput with no path or folder.
  const std::vector<Case> cases = {
      {"beside the input", nullptr, 1, false, "books/ch1.txt", "mp3", Kind::File, "books/ch1.mp3", "books", false},
      {"beside, in the current folder", nullptr, 1, false, "ch1.txt", "wav", Kind::File, "ch1.wav", ".", false},
      {"text without -o", nullptr, 1, false, "", "mp3", Kind::TimeStamped, "", ".", false},
      {"standard input without -o", nullptr, 1, false, "-", "mp3", Kind::TimeStamped, "", ".", false},
      {"one input, -o a file", "out.mp3", 1, false, "a.txt", "mp3", Kind::File, "out.mp3", ".", false},
      {"one input, -o a file in a folder", "x/y/out.pcm", 1, false, "a.txt", "pcm", Kind::File, "x/y/out.pcm", "x/y",
       false},
      {"text, -o a file", "/tmp/t.mp3", 1, false, "", "mp3", Kind::File, "/tmp/t.mp3", "/tmp", false},
      {"several inputs: -o is a folder", "out", 2, false, "books/ch2.txt", "mp3", Kind::File, "out/ch2.mp3", "out", true},
      {"a trailing slash: a folder", "out/", 1, false, "ch1.txt", "mp3", Kind::File, "out/ch1.mp3", "out", true},
      {"an existing folder", "out", 1, true, "ch1.md", "mp3", Kind::File, "out/ch1.mp3", "out", true},
      {"text into a folder", "out/", 1, false, "", "wav", Kind::TimeStamped, "", "out", true},
      {"the root", "/", 1, false, "a.txt", "mp3", Kind::File, "/a.mp3", "", true},
      {"standard output", "-", 1, false, "a.txt", "mp3", Kind::StandardOutput, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TargetQuestion question;
    // Leaving question.output unset is how a row says no -o.
    if (c.output != nullptr) question.output = c.output;
    question.inputCount = c.inputCount;
    question.outputIsDirectory = c.outputIsDirectory;
    question.input = c.input;
    question.extension = c.extension;
    const OutputTarget target = TargetFor(question);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.folder, c.folder);
    EXPECT_EQ(target.makeFolder, c.makeFolder);
  }
}

// Only the file name's last extension is replaced: a dot in a folder is ignored ("a.b/notes" gives
// "a.b/notes.mp3"), a leading dot is no extension (".profile.mp3"), and "x.tar.gz" keeps ".tar".
TEST(ReplaceExtension, OnlyTheFileNamesOwn) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ch1.txt", "ch1.mp3"},         {"a/b.c/ch1.txt", "a/b.c/ch1.mp3"}, {"notes", "notes.mp3"},
      {"a.b/notes", "a.b/notes.mp3"}, {".profile", ".profile.mp3"},       {"x.tar.gz", "x.tar.mp3"},
      {"第一章.文本", "第一章.mp3"},
  };
  for (const auto& [path, replaced] : cases) EXPECT_EQ(ReplaceExtension(path, "mp3"), replaced) << path;
}

}  // namespace
}  // namespace lirato::cli
