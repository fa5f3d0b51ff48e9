// Choosing the proxy entry for a URL's scheme from the platform's proxy list text.
#include "net/proxy_list.h"

#include <gtest/gtest.h>

namespace lirato {
namespace {

TEST(ProxyForUrlTest, PicksTheEntryForTheScheme) {
  struct Row {
    const char* list;
    bool secure;
    const char* expected;
  };
  const Row rows[] = {
      {"", false, ""},
      {"127.0.0.1:3128", false, "127.0.0.1:3128"},
      {"127.0.0.1:3128", true, "127.0.0.1:3128"},
      {"http=127.0.0.1:3128", false, "127.0.0.1:3128"},
      {"http=127.0.0.1:3128", true, ""},  // named for http only: https goes direct
      {"HTTP=http://p:1/", false, "p:1"},
      {"http=a:1 https=b:2", true, "b:2"},
      {"http=a:1;https=b:2", false, "a:1"},
      {"c:3 https=b:2", true, "b:2"},  // a named entry beats a general one
      {"c:3 https=b:2", false, "c:3"},
      // "http=" before a list of the caller's own: passed on as it is, so the request fails
      // at the proxy rather than going out direct.
      {"http=http=a:1", false, "http=a:1"},
      {"socks=s:1080", false, ""},
      {"proxyhost", false, "proxyhost"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.list) + (row.secure ? " https" : " http"));
    EXPECT_EQ(ProxyForUrl(row.list, row.secure), row.expected);
  }
}

}  // namespace
}  // namespace lirato
