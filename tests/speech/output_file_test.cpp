#include "speech/output_file.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/speech/speech_fixture.h"
#include "text/code_page.h"

namespace lirato::speech_test {
namespace {

TEST(OutputFile, TruncatesAnExistingFileAndAppendsAtTheEnd) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  WriteFile(path, "old content, longer than the new");
  OutputFile file;
  ASSERT_TRUE(file.Open(Text(path.string())));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_TRUE(file.MoveToEnd());
  EXPECT_TRUE(file.Write("one"));
  EXPECT_TRUE(file.MoveToEnd());
  EXPECT_TRUE(file.Write(""));
  EXPECT_TRUE(file.Write("two"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), "onetwo");
}

TEST(OutputFile, GbkPathNamesTheUtf8FileOnDisk) {
  TempDirectory scratch;
  OutputFile file;
  ASSERT_TRUE(file.Open(Text((scratch.path().string() + "/") + Gbk("语音.mp3").str())));
  EXPECT_TRUE(file.Close());
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "\xE8\xAF\xAD\xE9\x9F\xB3.mp3"));
}

TEST(OutputFile, OpenFailsInAMissingDirectory) {
  TempDirectory scratch;
  OutputFile file;
  EXPECT_FALSE(file.Open(Text((scratch.path() / "missing" / "a.mp3").string())));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(file.MoveToEnd());
  EXPECT_FALSE(file.Write("x"));
  file.Remove();  // nothing to remove, nothing happens
}

TEST(OutputFile, AFailedWriteLeavesNoPartOfItBehind) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile file;
  ASSERT_TRUE(file.Open(Text(path.string())));
  {
    FileSizeLimit limit(10);
    EXPECT_TRUE(file.Write("123456"));
    EXPECT_FALSE(file.Write("abcdef"));  // four bytes would fit
  }
  EXPECT_TRUE(file.MoveToEnd());
  EXPECT_TRUE(file.Write("78"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), "12345678");
}

TEST(OutputFile, RemoveDeletesTheFileItOpened) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile file;
  ASSERT_TRUE(file.Open(Text(path.string())));
  ASSERT_TRUE(file.Write("x"));
  file.Remove();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OutputFile, RemoveSparesAFileThatTookThePathOver) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile file;
  ASSERT_TRUE(file.Open(Text(path.string())));
  WriteFile(scratch.path() / "other", "someone else's");
  std::filesystem::rename(scratch.path() / "other", path);
  file.Remove();
  EXPECT_EQ(ReadFile(path), "someone else's");
}

TEST(OutputFile, MovedFromFileIsClosed) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile first;
  ASSERT_TRUE(first.Open(Text(path.string())));
  OutputFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
  EXPECT_TRUE(second.Write("x"));
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(ReadFile(path), "x");
}

}  // namespace
}  // namespace lirato::speech_test
