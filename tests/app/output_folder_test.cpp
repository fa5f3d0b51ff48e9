/*
 * Checks ChooseOutputFolder, which keeps the program's folder when it can be written. Otherwise it
 * falls to the music folder, making it when missing, and then to home. The fixture builds a
 * program folder and a home with a non-ASCII name under a temporary directory. The music folder is
 * left unmade, so each test decides whether it exists.
 */
#include "app/output_folder.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/needs_privilege.h"
#include "tests/support/read_only_folder.h"
#include "tests/support/temp_directory.h"

namespace lirato {
namespace {

using testing::ReadOnlyFolder;
using testing::TempDirectory;
using testing::WriteFile;

TEST(ProgramDirectory, IsTheFolderOfTheRunningExecutable) {
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(ProgramDirectory(), exe.parent_path().string());
}

class OutputFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(program_);
    std::filesystem::create_directories(home_);
  }
  TempDirectory scratch_;
  std::filesystem::path program_ = scratch_.path() / "opt" / "lirato" / "bin";
  std::filesystem::path home_ = scratch_.path() / "home" / "Søren";
  std::filesystem::path music_ = home_ / "音乐";
};

TEST_F(OutputFolderTest, WritableProgramFolderIsUsed) {
  EXPECT_EQ(ChooseOutputFolder(program_.string(), music_.string(), home_.string()), program_.string());
  // A writable program folder settles the choice before the music folder is looked at, so the
  // music folder is never created.
  EXPECT_FALSE(std::filesystem::exists(music_));
}

TEST_F(OutputFolderTest, ReadOnlyProgramFolderSendsFilesToTheMusicFolderOrHome) {
  const ReadOnlyFolder readOnly(program_);
  // Whether the folder could be made read-only, and the reason when it could not, go to the
  // privilege check before anything relies on it.
  LIRATO_NEEDS_PRIVILEGE(readOnly.Unavailable().empty(), readOnly.Unavailable());
  EXPECT_FALSE(FolderIsWritable(program_.string()));

  struct Case {
    const char* name;
    std::filesystem::path music;  // empty: the platform has none
    std::filesystem::path expected;
  };
  // Order matters: the first case creates the music folder and the second then finds it. A music
  // folder inside the read-only program folder cannot be made, and a path naming a file is no
  // folder, so both cases fall back to home.
  const Case cases[] = {
      {"music folder missing: made", music_, music_},
      {"music folder there", music_, music_},
      {"music folder with a trailing separator", music_.string() + "/", music_},
      {"no music folder", "", home_},
      {"music folder cannot be made", program_ / "Music", home_},
      {"music folder is a file", home_ / "a-file", home_},
  };
  WriteFile(home_ / "a-file", "x");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChooseOutputFolder(program_.string(), c.music.string(), home_.string()), c.expected.string());
  }
  EXPECT_TRUE(std::filesystem::is_directory(music_));
}

TEST(FolderIsWritable, OnlyExistingFoldersCount) {
  TempDirectory dir;
  WriteFile(dir.path() / "a-file", "x");
  EXPECT_TRUE(FolderIsWritable(dir.str()));
  EXPECT_FALSE(FolderIsWritable((dir.path() / "missing").string()));
  // A path to a file is not a writable folder, even though the directory holding it is.
  EXPECT_FALSE(FolderIsWritable((dir.path() / "a-file").string()));
}

}  // namespace
}  // namespace lirato
