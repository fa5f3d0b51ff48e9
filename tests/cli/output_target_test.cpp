// Where each input's audio goes, for every shape of -o.
#include "cli/output_target.h"

#include <gtest/gtest.h>

#include <vector>

namespace lirato::cli {
namespace {

using Kind = OutputTarget::Kind;

TEST(TargetFor, EveryShapeOfOutput) {
  struct Case {
    const char* what;
    TargetQuestion question;
    Kind kind;
    std::string path;
    std::string folder;
    bool makeFolder;
  };
  const std::vector<Case> cases = {
      {"beside the input", {.output = std::nullopt, .input = "books/ch1.txt", .extension = "mp3"}, Kind::File, "books/ch1.mp3", "books", false},
      {"beside, in the current folder", {.output = std::nullopt, .input = "ch1.txt", .extension = "wav"}, Kind::File, "ch1.wav", ".", false},
      {"text without -o", {.output = std::nullopt, .input = "", .extension = "mp3"}, Kind::TimeStamped, "", ".", false},
      {"standard input without -o", {.output = std::nullopt, .input = "-", .extension = "mp3"}, Kind::TimeStamped, "", ".", false},
      {"one input, -o a file", {.output = "out.mp3", .input = "a.txt", .extension = "mp3"}, Kind::File, "out.mp3", ".",
       false},
      {"one input, -o a file in a folder", {.output = "x/y/out.pcm", .input = "a.txt", .extension = "pcm"}, Kind::File,
       "x/y/out.pcm", "x/y", false},
      {"text, -o a file", {.output = "/tmp/t.mp3", .input = "", .extension = "mp3"}, Kind::File, "/tmp/t.mp3", "/tmp",
       false},
      {"several inputs: -o is a folder",
       {.output = "out", .inputCount = 2, .input = "books/ch2.txt", .extension = "mp3"},
       Kind::File, "out/ch2.mp3", "out", true},
      {"a trailing slash: a folder", {.output = "out/", .input = "ch1.txt", .extension = "mp3"}, Kind::File,
       "out/ch1.mp3", "out", true},
      {"an existing folder", {.output = "out", .outputIsDirectory = true, .input = "ch1.md", .extension = "mp3"},
       Kind::File, "out/ch1.mp3", "out", true},
      {"text into a folder", {.output = "out/", .input = "", .extension = "wav"}, Kind::TimeStamped, "", "out", true},
      {"the root", {.output = "/", .input = "a.txt", .extension = "mp3"}, Kind::File, "/a.mp3", "", true},
      {"standard output", {.output = "-", .input = "a.txt", .extension = "mp3"}, Kind::StandardOutput, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OutputTarget target = TargetFor(c.question);
    EXPECT_EQ(target.kind, c.kind);
    EXPECT_EQ(target.path, c.path);
    EXPECT_EQ(target.folder, c.folder);
    EXPECT_EQ(target.makeFolder, c.makeFolder);
  }
}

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
