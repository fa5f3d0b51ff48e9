/*
 * Checks how output file names are built from a date, a time and an attempt number, how a
 * directory loses its trailing separators, and how ReserveOutputFile claims a name on disk.
 * OutputFilePath joins the folder and the name with one separator. ReserveOutputFile walks
 * attempts 1, 2, 3… through those same names. It creates the first free one, or returns an empty
 * path with an errno when none can be made.
 */
#include "app/output_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/temp_directory.h"

namespace lirato {
namespace {

using testing::ReadFile;
using testing::TempDirectory;
using testing::WriteFile;

// The name drops the trailing zero parts of the time. 14:07:00 ends at 7分, 14:00:00 ends at 14时,
// and midnight leaves only the date. 14:00:09 keeps 0分 because seconds follow it.
TEST(OutputFilePath, NamesOfFifthSeptember2019) {
  struct Row {
    DateTime when;
    const char* name;
  };
  const Row rows[] = {
      {{2019, 9, 5, 14, 7, 9}, "yuyin2019年9月5日14时7分9秒.mp3"},
      {{2019, 9, 5, 14, 7, 0}, "yuyin2019年9月5日14时7分.mp3"},
      {{2019, 9, 5, 14, 0, 0}, "yuyin2019年9月5日14时.mp3"},
      {{2019, 9, 5, 14, 0, 9}, "yuyin2019年9月5日14时0分9秒.mp3"},
      {{2019, 9, 5, 0, 5, 0}, "yuyin2019年9月5日0时5分.mp3"},
      {{2019, 9, 5, 0, 0, 0}, "yuyin2019年9月5日.mp3"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(OutputFilePath("/opt/lirato", row.when), std::string("/opt/lirato/") + row.name);
  }
}

TEST(OutputFilePath, LaterAttemptsCarryTheirNumber) {
  const DateTime when{2019, 9, 5, 14, 7, 9};
  // Attempt 1 carries no number, so the first file of a second looks as if no attempt were
  // counted; from 2 on, the number sits in parentheses before the extension.
  EXPECT_EQ(OutputFilePath("/d", when, 1), "/d/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(OutputFilePath("/d", when, 2), "/d/yuyin2019年9月5日14时7分9秒(2).mp3");
  EXPECT_EQ(OutputFilePath("/d", when, 13), "/d/yuyin2019年9月5日14时7分9秒(13).mp3");
}

TEST(OutputFilePath, ProgramInTheRootWritesIntoTheRoot) {
  // "/" strips to the empty string, so the join adds the single separator and the path does not
  // begin with two slashes.
  EXPECT_EQ(OutputFilePath(DirectoryWithoutTrailingSeparator("/"), {2019, 9, 5, 0, 0, 0}), "/yuyin2019年9月5日.mp3");
}

TEST(DirectoryWithoutTrailingSeparator, DropsOnlyTrailingSeparators) {
  // Only separators at the end go: "/" and "//" both become empty, "/a//" becomes "/a", and a path
  // with none is returned as it is.
  const std::pair<const char*, const char*> rows[] = {
      {"/", ""}, {"//", ""}, {"/usr/bin", "/usr/bin"}, {"/usr/bin/", "/usr/bin"}, {"/a//", "/a"}, {"", ""},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(DirectoryWithoutTrailingSeparator(in), out);
  }
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningExecutable) {
  // /proc/self/exe is the Linux link to the running executable, so its parent is the expected
  // folder.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramDirectory(), exe.parent_path().string());
}

TEST(ReserveOutputFile, CreatesTheFirstFreeNameAndNeverTouchesExistingFiles) {
  TempDirectory dir;
  const DateTime when{2019, 9, 5, 14, 7, 9};
  WriteFile(OutputFilePath(dir.str(), when, 1), "first job");
  WriteFile(OutputFilePath(dir.str(), when, 2), "second job");

  // Attempts 1 and 2 are taken, so the third name is created empty, and the two files already
  // there keep their content.
  const ReservedFile reserved = ReserveOutputFile(dir.str(), when);
  EXPECT_EQ(reserved.path, OutputFilePath(dir.str(), when, 3));
  EXPECT_EQ(reserved.error, 0);
  EXPECT_TRUE(std::filesystem::exists(reserved.path));
  EXPECT_EQ(std::filesystem::file_size(reserved.path), 0u);
  EXPECT_EQ(ReadFile(OutputFilePath(dir.str(), when, 1)), "first job");
  EXPECT_EQ(ReadFile(OutputFilePath(dir.str(), when, 2)), "second job");
}

TEST(ReserveOutputFile, FreeNameIsTakenAsItStands) {
  TempDirectory dir;
  const DateTime when{2019, 9, 5, 0, 0, 0};
  EXPECT_EQ(ReserveOutputFile(dir.str(), when).path, dir.str() + "/yuyin2019年9月5日.mp3");
}

TEST(ReserveOutputFile, MissingDirectoryReportsItsError) {
  TempDirectory dir;
  const ReservedFile reserved = ReserveOutputFile((dir.path() / "missing").string(), {2019, 9, 5, 14, 7, 9});
  EXPECT_TRUE(reserved.path.empty());
  EXPECT_EQ(reserved.error, ENOENT);
}

TEST(ReserveOutputFile, GivesUpAfterTheLastAttempt) {
  TempDirectory dir;
  const DateTime when{2019, 9, 5, 14, 7, 9};
  for (int attempt = 1; attempt <= 3; ++attempt) WriteFile(OutputFilePath(dir.str(), when, attempt), "x");
  // The third argument caps the attempts; with all three names taken, the result has no path and
  // EEXIST.
  const ReservedFile reserved = ReserveOutputFile(dir.str(), when, 3);
  EXPECT_TRUE(reserved.path.empty());
  EXPECT_EQ(reserved.error, EEXIST);
}

}  // namespace
}  // namespace lirato
