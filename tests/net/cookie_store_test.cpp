// The process cookie store: how one request's changes are folded in, also when several
// requests run at once.
#include "net/cookie_store.h"

#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace lirato {
namespace {

using ::testing::UnorderedElementsAre;
using Lines = std::vector<std::string>;

std::string Jar(const std::string& name, const std::string& value, const std::string& path = "/",
                const std::string& domain = "127.0.0.1") {
  return domain + "\tFALSE\t" + path + "\tFALSE\t0\t" + name + "\t" + value;
}

TEST(ApplyCookieChangesTest, FoldsInWhatOneRequestChanged) {
  struct Row {
    const char* what;
    Lines store;
    Lines loaded;
    Lines after;
    Lines expected;
  };
  // store is the shared store now, loaded is what the request started from, and after is what it
  // ended with. Store lines the request never loaded, such as c=3, survive. A same-named cookie
  // with another path is a separate cookie. A #HttpOnly_ line replaces the plain one instead of
  // sitting beside it.
  const Row rows[] = {
      {"new cookie", {Jar("a", "1")}, {Jar("a", "1")}, {Jar("a", "1"), Jar("b", "2")}, {Jar("a", "1"), Jar("b", "2")}},
      {"changed value", {Jar("a", "1")}, {Jar("a", "1")}, {Jar("a", "9")}, {Jar("a", "9")}},
      {"expired or deleted", {Jar("a", "1"), Jar("b", "2")}, {Jar("a", "1"), Jar("b", "2")}, {Jar("b", "2")}, {Jar("b", "2")}},
      {"added meanwhile by another request", {Jar("a", "1"), Jar("c", "3")}, {Jar("a", "1")}, {Jar("a", "1")},
       {Jar("a", "1"), Jar("c", "3")}},
      {"same name, other path", {Jar("a", "1")}, {Jar("a", "1")}, {Jar("a", "1"), Jar("a", "2", "/x")},
       {Jar("a", "1"), Jar("a", "2", "/x")}},
      {"HttpOnly mark is no new cookie", {Jar("a", "1")}, {Jar("a", "1")}, {"#HttpOnly_" + Jar("a", "5")},
       {"#HttpOnly_" + Jar("a", "5")}},
      {"nothing changed", {Jar("a", "1")}, {Jar("a", "1")}, {Jar("a", "1")}, {Jar("a", "1")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(ApplyCookieChanges(row.store, row.loaded, row.after), row.expected);
  }
}

TEST(ProcessCookiesTest, ConcurrentRequestsKeepEachOthersCookies) {
  // The store is process-wide, so it is emptied first to keep other tests' cookies out of the
  // count.
  ClearProcessCookies();
  UpdateProcessCookies({}, {Jar("base", "0")});
  const Lines loaded = ProcessCookieSnapshot();
  std::vector<std::thread> requests;
  for (int i = 0; i < 8; ++i) {
    // All eight threads start from the same snapshot holding only base, and each adds one cookie
    // of its own.
    requests.emplace_back([&loaded, i] {
      Lines after = loaded;
      after.push_back(Jar("c" + std::to_string(i), std::to_string(i)));
      UpdateProcessCookies(loaded, after);
    });
  }
  for (std::thread& t : requests) t.join();
  // The count of 9 (base plus eight) shows that each update folded in its own addition. Had an
  // update overwritten the store with its after list, some c cookies would be lost.
  EXPECT_EQ(ProcessCookieSnapshot().size(), 9u);
  // Emptied again so later tests find no leftover cookies.
  ClearProcessCookies();
  EXPECT_TRUE(ProcessCookieSnapshot().empty());
}

}  // namespace
}  // namespace lirato
