/*
 * Checks the parsing and loading of the client list: one id and its secret per line, separated by
 * spaces or tabs, with whole-line comments, blank lines and CR line ends skipped. ParseClientList
 * returns either the list or the message for the first bad line, whose number counts every line
 * including comments. LoadClientList adds the file checks: the file must be private, must not be a
 * directory, and its errors are prefixed with the path.
 */
#include "service/protocol/client_list.h"

#include <gtest/gtest.h>

#include "tests/support/temp_directory.h"

namespace lirato::service {
namespace {

// Flattens the list into "id=secret;" pairs in list order, so one string comparison checks both
// the content and the order of clients.
std::string Describe(const ClientList& clients) {
  std::string out;
  for (const auto& client : clients) out += client.clientId + "=" + client.clientSecret + ";";
  return out;
}

TEST(ParseClientList, ReadsOneClientALineAndSkipsCommentsAndBlankLines) {
  struct Case {
    std::string text;
    std::string clients;
  };
  // The third case trims leading and trailing spaces, tabs and the "\r" of a CRLF line, and skips
  // a comment even when it is indented.
  const Case cases[] = {
      {"office 0123456789abcdef\n", "office=0123456789abcdef;"},
      {"office 0123456789abcdef", "office=0123456789abcdef;"},  // no final newline
      {"# id secret\n\n  office\t 0123456789abcdef  \r\nlab-7 fedcba9876543210fedc\n   # indented comment\n",
       "office=0123456789abcdef;lab-7=fedcba9876543210fedc;"},
      {"a #123456789abcdef#\n", "a=#123456789abcdef#;"},  // '#' inside a line is no comment
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseClientList(c.text);
    ASSERT_TRUE(std::holds_alternative<ClientList>(parsed)) << std::get<std::string>(parsed);
    EXPECT_EQ(Describe(std::get<ClientList>(parsed)), c.clients);
  }
}

TEST(ParseClientList, TheFirstBadLineIsNamed) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "lists no client"},
      {"# only a comment\n\n", "lists no client"},
      {"office\n", "line 1: expected a client id and its secret"},
      {"# c\noffice 0123456789abcdef extra\n", "line 2: expected a client id and its secret"},
      {"office 0123456789abcde\n", "line 1: the secret of office is shorter than 16 characters"},
      {"office 0123456789abcdef\noffice fedcba9876543210\n", "line 2: the client office is listed twice"},
      {"office 0123456789abcdef\x7f\n", "line 1: ids and secrets are visible ASCII characters"},
      {"b\xc3\xbcro 0123456789abcdef\n", "line 1: ids and secrets are visible ASCII characters"},
      {std::string("office 0123456789ab\0cdef\n", 25), "line 1: ids and secrets are visible ASCII characters"},
      {"ok 0123456789abcdef\nbad\n", "line 2: expected a client id and its secret"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseClientList(c.text);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed));
    EXPECT_EQ(std::get<std::string>(parsed), c.error);
  }
}

TEST(LoadClientList, ReadsAPrivateFileAndNamesItInErrors) {
  lirato::testing::TempDirectory directory;
  const auto good = directory.path() / "clients";
  const auto open = directory.path() / "open";
  const auto bad = directory.path() / "bad";
  lirato::testing::WritePrivateFile(good, "office 0123456789abcdef\n");
  lirato::testing::WriteFile(open, "office 0123456789abcdef\n");
  // Owner and others may read, so the mode quoted in the error is 0404.
  std::filesystem::permissions(open, std::filesystem::perms::owner_read | std::filesystem::perms::others_read);
  lirato::testing::WritePrivateFile(bad, "office\n");

  std::string error;
  const auto clients = LoadClientList(good.string(), &error);
  ASSERT_TRUE(clients) << error;
  EXPECT_EQ(Describe(*clients), "office=0123456789abcdef;");
  EXPECT_FALSE(LoadClientList(open.string(), &error));
  EXPECT_NE(error.find("the client list " + open.string() + " is open to group or others (mode 0404)"),
            std::string::npos)
      << error;
  EXPECT_FALSE(LoadClientList(bad.string(), &error));
  // A parse error keeps its line message behind the prefix "the client list <path>: ".
  EXPECT_EQ(error, "the client list " + bad.string() + ": line 1: expected a client id and its secret");
  EXPECT_FALSE(LoadClientList(directory.str(), &error));
  EXPECT_NE(error.find("is a directory"), std::string::npos) << error;
}

}  // namespace
}  // namespace lirato::service
