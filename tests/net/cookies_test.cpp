#include "net/cookies.h"

#include <string>

#include <gtest/gtest.h>

namespace lirato {
namespace {

TEST(MergeCookiesTest, NewCookiesWinAndBothVariablesAreRewritten) {
  struct Case {
    std::string oldCookies;
    std::string newCookies;
    std::string merged;    // the result, which the old variable holds afterwards too
    std::string newAfter;  // the new variable afterwards: its space-free form
  };
  const Case cases[] = {
      {"a=1; b=2", "a=3", "a=3; b=2", "a=3"},
      {"a=1; b=2", "a=deleted", "b=2", "a=deleted"},
      {"", "x=1;x=1", "x=1", "x=1;x=1"},
      {"", "", "", ""},
      {"", "a=x y", "a=xy", "a=xy"},                              // spaces inside values go too
      {"a = 1 ;  b=2", "", "a=1; b=2", ""},
      {"a=\xA1\xA1" "1", "", "a=1", ""},                          // the ideographic space is a space
      {"a=1", "b=2", "b=2; a=1", "b=2"},                          // new first, then the old ones
      {"a=1; b=2; c=3", "b=deleted; d=4", "d=4; a=1; c=3", "b=deleted;d=4"},
      {"a=1;a=2", "", "a=1", ""},                                 // of old namesakes only the first
      {"a=1", "a=2;a=3", "a=2; a=3", "a=2;a=3"},                  // new namesakes both stay
      {"a=1; a=1; b=2; a=1", "", "a=1; b=2", ""},
      {"deleted", "", "deleted", ""},                             // no '=': not a deletion marker
      {"a=deleted", "", "", ""},                                  // an old marker is dropped as well
      {"=deleted", "b=1", "b=1", "b=1"},
      {"a=1;", "", "a=1", ""},                                    // final separator adds no item
      {"a=1;;b=2", "", "a=1; ; b=2", ""},                         // an empty item is kept
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("old '" + c.oldCookies + "' new '" + c.newCookies + "'");
    Text oldCookies = c.oldCookies;
    Text newCookies = c.newCookies;
    EXPECT_EQ(MergeCookies(&oldCookies, &newCookies), c.merged);
    EXPECT_EQ(oldCookies, c.merged);
    EXPECT_EQ(newCookies, c.newAfter);
  }
}

TEST(MergeCookiesTest, NullVariablesReadAsEmpty) {
  Text newCookies = "a = 1";
  EXPECT_EQ(MergeCookies(nullptr, &newCookies), "a=1");
  EXPECT_EQ(newCookies, "a=1");
  Text oldCookies = "b=2; c=deleted";
  EXPECT_EQ(MergeCookies(&oldCookies, nullptr), "b=2");
  EXPECT_EQ(oldCookies, "b=2");
  EXPECT_EQ(MergeCookies(nullptr, nullptr), "");
}

TEST(CookieNameTest, TakesTheTrimmedTextBeforeTheFirstEquals) {
  struct Row {
    std::string item;
    std::string name;
  };
  const Row rows[] = {
      {"a=1", "a"}, {" a =1", "a"}, {"a", "a"}, {"  a  ", "a"}, {"=1", ""}, {"a=b=c", "a"}, {"", ""},
      {"\xA1\xA1" "k=v", "k"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.item);
    EXPECT_EQ(CookieName(row.item), row.name);
  }
}

TEST(CookieListHasNameTest, ComparesNamesExactly) {
  EXPECT_FALSE(CookieListHasName({}, "a"));
  EXPECT_FALSE(CookieListHasName({}, ""));
  const TextArray items = {"x=1", " a =2", "ab=3"};
  EXPECT_TRUE(CookieListHasName(items, "a"));
  EXPECT_TRUE(CookieListHasName(items, "ab"));
  EXPECT_FALSE(CookieListHasName(items, "A"));
  EXPECT_FALSE(CookieListHasName(items, "b"));
  EXPECT_TRUE(CookieListHasName({"flag"}, "flag"));
}

}  // namespace
}  // namespace lirato
