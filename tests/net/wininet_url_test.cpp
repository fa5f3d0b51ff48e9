// The URL and header helpers of the WinInet routine, on tables of URLs and blocks.
#include "net/wininet_url.h"

#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace lirato {
namespace {

// This is the agent WinInetUserAgent returns when the block has no user-agent header in any case,
// as the first two UserAgentChoice rows show.
constexpr char kDefaultAgent[] = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

// Each URL goes through all four helpers. Hosts come back lowercased, while paths keep their case,
// query and fragment. A URL without a scheme counts as http on port 80, and an empty URL still
// gives port 80 and path "/".
TEST(UrlHelpersTest, HostPortAndPathOfUrls) {
  struct Row {
    const char* url;
    const char* host;
    const char* hostWithPort;
    int32_t port;
    const char* path;
  };
  // A port that is not a number, such as abc, gives port 0 but stays in the host-with-port form.
  // HTTPS in any case gives 443.
  const Row rows[] = {
      {"http://Example.COM/A?B=C", "example.com", "example.com", 80, "/A?B=C"},
      {"HTTPS://Secure.Example/x", "secure.example", "secure.example", 443, "/x"},
      {"https://h.example:8443/p#f", "h.example", "h.example:8443", 8443, "/p#f"},
      {"Example.com/Path/To?q=1", "example.com", "example.com", 80, "/Path/To?q=1"},
      {"http://example.com", "example.com", "example.com", 80, "/"},
      {"example.com", "example.com", "example.com", 80, "/"},
      {"http://h.example:abc/", "h.example", "h.example:abc", 0, "/"},
      {"http://h.example:81", "h.example", "h.example:81", 81, "/"},
      // A host that also occurs inside the scheme is still found after it.
      {"http://h/x", "h", "h", 80, "/x"},
      {"https://s:9/Y", "s", "s:9", 9, "/Y"},
      {"", "", "", 80, "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(UrlHost(row.url, false), Text(row.host));
    EXPECT_EQ(UrlHost(row.url, true), Text(row.hostWithPort));
    EXPECT_EQ(UrlPort(row.url), row.port);
    EXPECT_EQ(UrlPath(row.url), Text(row.path));
  }
}

// The value is the text after the first colon, trimmed on both sides, so a later colon stays in
// it. No colon, or nothing after it, gives an empty value.
TEST(UrlHelpersTest, HeaderValueAfterColon) {
  const std::pair<const char*, const char*> rows[] = {
      {"Name:  value  ", "value"},
      {"a: b: c", "b: c"},
      {"no colon", ""},
      {"Name:", ""},
      {":x", "x"},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    EXPECT_EQ(HeaderValueAfterColon(text), Text(expected));
  }
}

// Only a header written exactly "User-Agent:" is read up to its own line end. A header in any
// other case makes the result the whole block after its first colon, so a later lowercase header
// brings in the Accept value and the line break.
TEST(UrlHelpersTest, UserAgentChoice) {
  const std::pair<const char*, const char*> rows[] = {
      {"", kDefaultAgent},
      {"Accept: */*", kDefaultAgent},
      {"User-Agent:  Agent/1  \r\nAccept: */*", "Agent/1"},
      {"Accept: */*\r\nUser-Agent:Agent/2", "Agent/2"},
      // Not written exactly "User-Agent:": the text after the block's first colon.
      {"user-agent: X", "X"},
      {"Accept: */*\r\nuser-agent: X", "*/*\r\nuser-agent: X"},
  };
  for (const auto& [headers, expected] : rows) {
    SCOPED_TRACE(headers);
    EXPECT_EQ(WinInetUserAgent(headers), Text(expected));
  }
}

}  // namespace
}  // namespace lirato
