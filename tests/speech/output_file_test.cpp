/*
 * Tests OutputFile, which writes audio bytes to a path or to a given descriptor, keeps the last
 * errno in error() and can delete what it created. Also tested are OutputFilePath and Reserve,
 * which name and claim output files from a time. Open truncates, Create refuses an existing path,
 * and ForDescriptor wraps a caller's descriptor and works out from it whether seeking is possible.
 * Remove deletes only a file the object opened itself and only while that file still sits at its
 * path. Reserve tries numbered names in turn until one can be created, so existing files are never
 * overwritten.
 */
#include "speech/output_file.h"

#include <cerrno>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/speech/speech_fixture.h"
#include "text/code_page.h"

namespace lirato::speech_test {
namespace {

// Open truncates at once, so the longer old content is gone before anything is written.
TEST(OutputFile, TruncatesAnExistingFileAndAppendsAtTheEnd) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  WriteFile(path, "old content, longer than the new");
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  EXPECT_EQ(ReadFile(path), "");
  EXPECT_TRUE(file.MoveToEnd());
  EXPECT_TRUE(file.Write("one"));
  EXPECT_TRUE(file.MoveToEnd());
  // An empty write succeeds and leaves the file unchanged.
  EXPECT_TRUE(file.Write(""));
  EXPECT_TRUE(file.Write("two"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(path), "onetwo");
}

TEST(OutputFile, CreateNeverTouchesAnExistingFile) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  WriteFile(path, "the user's own");
  OutputFile file;
  // Create fails with EEXIST on an existing path, leaving the object closed and the file's content
  // intact; a fresh name then works.
  EXPECT_FALSE(file.Create(path.string()));
  EXPECT_EQ(file.error(), EEXIST);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadFile(path), "the user's own");
  ASSERT_TRUE(file.Create((scratch.path() / "b.mp3").string()));
  EXPECT_TRUE(file.Write("new"));
  EXPECT_TRUE(file.Close());
  EXPECT_EQ(ReadFile(scratch.path() / "b.mp3"), "new");
}

// Standard output as a pipe: bytes in order only, counted, and never deleted.
TEST(OutputFile, ADescriptorThatCannotSeekIsAStream) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    // ForDescriptor takes the caller's descriptor and a display path. A pipe cannot seek, so
    // Seekable is false.
    OutputFile stream = OutputFile::ForDescriptor(ends[1], "-");
    ASSERT_TRUE(stream.IsOpen());
    EXPECT_FALSE(stream.Seekable());
    EXPECT_EQ(stream.path(), "-");
    EXPECT_TRUE(stream.MoveToEnd());
    EXPECT_TRUE(stream.Write("abc"));
    EXPECT_TRUE(stream.Write("de"));
    // The pipe cannot report a size, so Size here is the count of bytes written: 3 plus 2 gives 5.
    EXPECT_EQ(stream.Size(), 5);
    // WriteAt needs seeking and fails with ESPIPE, and TruncateTo fails as well. Remove only
    // closes the object and deletes nothing.
    EXPECT_FALSE(stream.WriteAt(0, "X"));
    EXPECT_EQ(stream.error(), ESPIPE);
    EXPECT_FALSE(stream.TruncateTo(0));
    stream.Remove();
    EXPECT_FALSE(stream.IsOpen());
  }
  // The object closed its own copy; the caller's end stays open until the caller closes it.
  ::close(ends[1]);
  char read[8] = {};
  // All five bytes arrive in the order they were written, once both write ends have been closed.
  EXPECT_EQ(::read(ends[0], read, sizeof read), 5);
  EXPECT_EQ(std::string(read, 5), "abcde");
  ::close(ends[0]);
}

// Standard output redirected into a file: seekable, so a WAV head can be rewritten; never
// deleted, as the shell made it.
TEST(OutputFile, ADescriptorOfARegularFileSeeksAndStays) {
  TempDirectory scratch;
  const auto path = scratch.path() / "out.wav";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  {
    OutputFile file = OutputFile::ForDescriptor(fd, "-");
    EXPECT_TRUE(file.Seekable());
    EXPECT_TRUE(file.Write("abcd"));
    // The descriptor is seekable, so byte 0 is overwritten in place and Size stays 4. Remove then
    // closes the object without deleting a file the shell created.
    EXPECT_TRUE(file.WriteAt(0, "X"));
    EXPECT_EQ(file.Size(), 4);
    file.Remove();
  }
  ::close(fd);
  EXPECT_EQ(ReadFile(path), "Xbcd");
  // Appending whatever the position: a head could not be rewritten in place, so a stream.
  const int appending = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(appending, 0);
  // With O_APPEND every write lands at the end whatever the position, so the descriptor is
  // reported as not seekable.
  EXPECT_FALSE(OutputFile::ForDescriptor(appending, "-").Seekable());
  ::close(appending);
}

TEST(OutputFile, OpenFailsInAMissingDirectory) {
  TempDirectory scratch;
  OutputFile file;
  // With the parent directory missing, Open fails with ENOENT. After that Size is -1 and MoveToEnd
  // and Write fail, while Remove does nothing.
  EXPECT_FALSE(file.Open((scratch.path() / "missing" / "a.mp3").string()));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.error(), ENOENT);
  EXPECT_EQ(file.Size(), -1);
  EXPECT_FALSE(file.MoveToEnd());
  EXPECT_FALSE(file.Write("x"));
  file.Remove();  // nothing to remove, nothing happens
}

TEST(OutputFile, AFailedWriteLeavesNoPartOfItBehind) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  {
    // FileSizeLimit caps the file at 10 bytes within this scope. After 6 bytes, "abcdef" would
    // need 12, so the write fails with EFBIG. Size stays 6: the 4 bytes that would have fit are
    // not left behind. Once the limit ends, writing goes on from byte 6.
    FileSizeLimit limit(10);
    EXPECT_TRUE(file.Write("123456"));
    EXPECT_FALSE(file.Write("abcdef"));  // four bytes would fit
    EXPECT_EQ(file.error(), EFBIG);
    EXPECT_EQ(file.Size(), 6);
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
  ASSERT_TRUE(file.Open(path.string()));
  ASSERT_TRUE(file.Write("x"));
  // Remove both closes the object and deletes the path it opened.
  file.Remove();
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(OutputFile, RemoveSparesAFileThatTookThePathOver) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile file;
  ASSERT_TRUE(file.Open(path.string()));
  WriteFile(scratch.path() / "other", "someone else's");
  // Another file is renamed onto the path. Remove must leave it in place, because the path no
  // longer names the file this object opened.
  std::filesystem::rename(scratch.path() / "other", path);
  file.Remove();
  EXPECT_EQ(ReadFile(path), "someone else's");
}

TEST(OutputFile, MovedFromFileIsClosed) {
  TempDirectory scratch;
  const auto path = scratch.path() / "a.mp3";
  OutputFile first;
  ASSERT_TRUE(first.Open(path.string()));
  // Moving hands the open file over: the source reports closed, and the target still writes to the
  // same path.
  OutputFile second = std::move(first);
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
  EXPECT_TRUE(second.Write("x"));
  EXPECT_TRUE(second.Close());
  EXPECT_EQ(ReadFile(path), "x");
}

TEST(OutputFilePath, NamesOfFifthSeptember2019) {
  struct Row {
    DateTime when;
    const char* name;
  };
  // Trailing zero parts are dropped from the name. Zero seconds drop the seconds, zero minutes and
  // seconds drop both, and a time of all zeros leaves only the date. A zero in the middle is kept,
  // as with 0 minutes before 9 seconds, and so is a zero hour followed by minutes.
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
  // Attempt 1 has no suffix. Any later attempt n adds "(n)" before the extension, so attempt 13
  // gives "(13)".
  EXPECT_EQ(OutputFilePath("/d", when, 1), "/d/yuyin2019年9月5日14时7分9秒.mp3");
  EXPECT_EQ(OutputFilePath("/d", when, 2), "/d/yuyin2019年9月5日14时7分9秒(2).mp3");
  EXPECT_EQ(OutputFilePath("/d", when, 13), "/d/yuyin2019年9月5日14时7分9秒(13).mp3");
}

TEST(OutputFilePath, ProgramInTheRootWritesIntoTheRoot) {
  // "/" reduces to an empty directory, so joining it with a separator gives a single leading slash
  // rather than two.
  EXPECT_EQ(OutputFilePath(DirectoryWithoutTrailingSeparator("/"), {2019, 9, 5, 0, 0, 0}), "/yuyin2019年9月5日.mp3");
}

// The folder's bytes pass untouched, whatever GBK could hold, and bytes that are no UTF-8 at all.
TEST(OutputFilePath, FolderBytesStandAsTheyAre) {
  for (const std::string folder : {"/home/Søren", "/home/한글", "/home/😀", "/home/Søren-한글-😀", "/tmp/\xFF\xFE"}) {
    SCOPED_TRACE(folder);
    // The folder is copied byte for byte, including 0xFF 0xFE, which is not valid UTF-8.
    EXPECT_EQ(OutputFilePath(folder, {2019, 9, 5, 0, 0, 0}), folder + "/yuyin2019年9月5日.mp3");
  }
}

TEST(DirectoryWithoutTrailingSeparator, DropsOnlyTrailingSeparators) {
  // Only trailing separators go: "/" and "//" both become empty, "/a//" loses both slashes, and an
  // empty input stays empty.
  const std::pair<const char*, const char*> rows[] = {
      {"/", ""}, {"//", ""}, {"/usr/bin", "/usr/bin"}, {"/usr/bin/", "/usr/bin"}, {"/a//", "/a"}, {"", ""},
  };
  for (const auto& [in, out] : rows) {
    SCOPED_TRACE(in);
    EXPECT_EQ(DirectoryWithoutTrailingSeparator(in), out);
  }
}

TEST(OutputFileReserve, CreatesTheFirstFreeNameOpenAndNeverTouchesExistingFiles) {
  TempDirectory dir;
  const DateTime when{2019, 9, 5, 14, 7, 9};
  WriteFile(OutputFilePath(dir.str(), when, 1), "first job");
  WriteFile(OutputFilePath(dir.str(), when, 2), "second job");

  // Attempts 1 and 2 already exist, so Reserve creates attempt 3, open, empty and with error 0,
  // and the other two files keep their content.
  OutputFile reserved = OutputFile::Reserve(dir.str(), when);
  ASSERT_TRUE(reserved.IsOpen());
  EXPECT_EQ(reserved.path(), OutputFilePath(dir.str(), when, 3));
  EXPECT_EQ(reserved.error(), 0);
  EXPECT_EQ(reserved.Size(), 0);
  EXPECT_TRUE(reserved.Write("third job"));
  EXPECT_TRUE(reserved.Close());
  EXPECT_EQ(ReadFile(OutputFilePath(dir.str(), when, 1)), "first job");
  EXPECT_EQ(ReadFile(OutputFilePath(dir.str(), when, 2)), "second job");
  EXPECT_EQ(ReadFile(OutputFilePath(dir.str(), when, 3)), "third job");
}

// Folders whose names GBK cannot write, next to the folder their GBK form would name.
TEST(OutputFileReserve, FolderNamesOutsideGbkAreWrittenIntoThemselves) {
  for (const std::string name : {"Søren", "한글", "😀", "Søren-한글-😀"}) {
    SCOPED_TRACE(name);
    TempDirectory dir;
    const std::filesystem::path folder = dir.path() / name;
    // The lookalike is the name after a round trip through GBK, which cannot hold these
    // characters, so it differs from the real folder. A file landing there would show that the
    // path went through GBK.
    const std::filesystem::path lookalike = dir.path() / AnsiToUtf8(Utf8ToAnsi(name)).str();
    ASSERT_NE(folder, lookalike);
    std::filesystem::create_directory(folder);
    std::filesystem::create_directory(lookalike);

    OutputFile file = OutputFile::Reserve(folder.string(), {2019, 9, 5, 14, 7, 9});
    ASSERT_TRUE(file.IsOpen()) << file.error();
    EXPECT_TRUE(file.Write("ID3"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadFile(folder / "yuyin2019年9月5日14时7分9秒.mp3"), "ID3");
    // The file must be in the real folder, and the lookalike must stay empty.
    EXPECT_TRUE(std::filesystem::is_empty(lookalike));
  }
}

TEST(OutputFileReserve, FailureKeepsItsCause) {
  TempDirectory dir;
  const DateTime when{2019, 9, 5, 14, 7, 9};
  WriteFile(dir.path() / "a-file", "x");
  struct Row {
    const char* name;
    std::string folder;
    int32_t attempts;
    int error;
  };
  // Attempts 1 to 3 are taken, so the third row, which allows only 3 attempts, runs out of names.
  for (int attempt = 1; attempt <= 3; ++attempt) WriteFile(OutputFilePath(dir.str(), when, attempt), "x");
  // The third argument bounds how many names are tried. A missing folder gives ENOENT, a regular
  // file in place of the folder gives ENOTDIR, and taken names give EEXIST.
  const Row rows[] = {
      {"missing folder", (dir.path() / "missing").string(), 9999, ENOENT},
      {"a file, not a folder", (dir.path() / "a-file").string(), 9999, ENOTDIR},
      {"every name taken", dir.str(), 3, EEXIST},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    OutputFile file = OutputFile::Reserve(row.folder, when, row.attempts);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.error(), row.error);
  }
}

}  // namespace
}  // namespace lirato::speech_test
