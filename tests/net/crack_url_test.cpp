// Cutting URLs into scheme, host, port, path and extra part; the request target built from them.
#include "net/crack_url.h"

#include <gtest/gtest.h>

namespace lirato {
namespace {

// Scheme case is ignored while host case is kept. Ports 80 and 443 fill in when the port is absent
// or empty after the colon. User info is dropped, and an IPv6 host keeps its brackets. Without a
// path the target is "/" and the query is lost, but a fragment after a path stays in the target.
TEST(CrackUrlTest, CutsHttpAndHttpsUrls) {
  struct Row {
    const char* url;
    bool secure;
    const char* host;
    int32_t port;
    const char* path;
    const char* extra;
    const char* object;
  };
  const Row rows[] = {
      {"http://Host.Example/A/b?X=1", false, "Host.Example", 80, "/A/b", "?X=1", "/A/b?X=1"},
      {"HTTPS://h:8443/p", true, "h", 8443, "/p", "", "/p"},
      {"https://h", true, "h", 443, "", "", "/"},
      {"http://h?x=1", false, "h", 80, "", "?x=1", "/"},  // no path: the query is not sent
      {"http://h/p#frag", false, "h", 80, "/p", "#frag", "/p#frag"},
      {"http://user:pw@h:81/p", false, "h", 81, "/p", "", "/p"},
      {"http://[::1]:8080/p", false, "[::1]", 8080, "/p", "", "/p"},
      {"http://h:/p", false, "h", 80, "/p", "", "/p"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    const auto parts = CrackUrl(row.url);
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->secure, row.secure);
    EXPECT_EQ(parts->host, Text(row.host));
    EXPECT_EQ(parts->port, row.port);
    EXPECT_EQ(parts->path, Text(row.path));
    EXPECT_EQ(parts->extra, Text(row.extra));
    EXPECT_EQ(ObjectName(*parts), Text(row.object));
  }
}

TEST(CrackUrlTest, RefusesWhatIsNoHttpUrl) {
  // Refused inputs cover a missing scheme, another scheme, a single slash, an empty host, ports 0
  // and 65536, a non-digit port, an unclosed bracket and stray text after the bracket.
  for (const char* url : {"", "h/p", "ftp://h/", "http:/h/", "http://", "http:///p", "http://h:0/",
                          "http://h:65536/", "http://h:8x/", "http://[::1/", "http://[::1]x/"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(CrackUrl(url).has_value());
  }
}

}  // namespace
}  // namespace lirato
