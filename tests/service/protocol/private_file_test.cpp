/*
 * ReadPrivateFile reads a file by path under a label used in its messages. It returns the bytes
 * only when the target, after following symlinks, is a regular file that grants group and others
 * nothing and holds at most the byte limit. Otherwise it returns nothing and writes an error
 * naming the label and the path; a permission error adds the chmod 600 command to run.
 */
#include "service/protocol/private_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_directory.h"

namespace lirato::service {
namespace {

using lirato::testing::TempDirectory;
using lirato::testing::WriteFile;

// As ssh judges a private key: any permission of group or others refuses the file.
TEST(ReadPrivateFile, AnyGroupOrOthersPermissionRefusesTheFile) {
  TempDirectory directory;
  const auto path = directory.path() / "secret";
  WriteFile(path, "s3cret");
  struct Case {
    mode_t mode;
    bool read;
  };
  // Any owner-only mode passes, even 0700; any single read, write or execute bit for group or
  // others refuses the file.
  for (const Case& c : {Case{0600, true}, Case{0400, true}, Case{0700, true}, Case{0640, false}, Case{0604, false},
                        Case{0620, false}, Case{0602, false}, Case{0644, false}, Case{0610, false}}) {
    SCOPED_TRACE(c.mode);
    // The same file is re-moded for each case; ASSERT stops the loop rather than test a case under
    // the wrong mode.
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    std::string error;
    const auto bytes = ReadPrivateFile(path.string(), "token key", 100, &error);
    EXPECT_EQ(bytes.has_value(), c.read) << error;
    if (c.read) {
      EXPECT_EQ(*bytes, "s3cret");
    } else {
      EXPECT_NE(error.find("the token key " + path.string() + " is open to group or others"), std::string::npos)
          << error;
      EXPECT_NE(error.find("chmod 600 " + path.string()), std::string::npos) << error;
    }
  }
}

// Only a regular file is read, and only up to the limit; a FIFO is refused, not waited on.
TEST(ReadPrivateFile, OnlyASmallRegularFileIsRead) {
  TempDirectory directory;
  const auto path = [&](const char* name) { return (directory.path() / name).string(); };
  // 100 bytes is exactly the limit and is read; 101 is over it; an empty file reads as zero bytes.
  lirato::testing::WritePrivateFile(path("full"), std::string(100, 'k'));
  lirato::testing::WritePrivateFile(path("over"), std::string(101, 'k'));
  lirato::testing::WritePrivateFile(path("empty"), "");
  // The link is followed and its 100-byte target read, so the checks apply to the target.
  std::filesystem::create_symlink(path("full"), path("link"));
  std::filesystem::create_directory(path("directory"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::size_t bytes;  // when read
    std::string error;  // empty: read
  };
  // /dev/zero and /dev/urandom never end, so they are refused by type, before the size limit
  // matters; a missing file reports the system's message after the label and path.
  const Case cases[] = {
      {path("full"), 100, ""},
      {path("empty"), 0, ""},
      {path("link"), 100, ""},
      {path("over"), 0, "holds more than 100 bytes"},
      {path("directory"), 0, "is a directory; it must be a file"},
      {path("fifo"), 0, "is not a regular file"},
      {"/dev/zero", 0, "is not a regular file"},
      {"/dev/urandom", 0, "is not a regular file"},
      {path("missing"), 0, "cannot read the client list " + path("missing") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    const auto bytes = ReadPrivateFile(c.path, "client list", 100, &error);
    ASSERT_EQ(bytes.has_value(), c.error.empty()) << error;
    if (bytes) {
      EXPECT_EQ(bytes->size(), c.bytes);
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      // Each error names the path it was given.
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace lirato::service
