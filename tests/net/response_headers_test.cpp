// Reading raw response header blocks: literal blobs in, status text, cookies and
// redirect target out.
#include "net/response_headers.h"

#include <optional>

#include <gtest/gtest.h>

namespace lirato {
namespace {

TEST(StatusTextOfTest, CutsTheTextAfterTheProtocol) {
  const std::pair<const char*, const char*> rows[] = {
      {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", "200 OK"},
      {"HTTP/1.1 404 Not Found\r\n\r\n", "404 Not Found"},
      {"HTTP/1.0 301 Moved Permanently\r\n", "301 Moved Permanently"},
      {"HTTP/1.1 204\r\n\r\n", "204"},
      {"HTTP/1.1 200 OK", ""},  // no line end
      {"HTTP/1.1\r\n\r\n", "\n"},  // the first line ends before byte 10: up to the next CR LF
      {"", ""},
  };
  for (const auto& [block, expected] : rows) {
    SCOPED_TRACE(block);
    EXPECT_EQ(StatusTextOf(block), Text(expected));
  }
}

TEST(CollectSetCookiesTest, TakesNameValueOfExactSetCookieLines) {
  const std::pair<const char*, const char*> rows[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/\r\nSet-Cookie: b=2\r\n\r\n", "a=1; b=2"},
      {"HTTP/1.1 200 OK\r\nX-A: 1\r\n\r\n", ""},
      {"HTTP/1.1 200 OK\r\nset-cookie: c=3\r\n\r\n", ""},     // name must match exactly
      {"HTTP/1.1 200 OK\r\nSet-Cookie:c=3\r\n\r\n", ""},      // no ": " after the name
      {"HTTP/1.1 200 OK\r\nSet-Cookie:  d=4  \r\n\r\n", "d=4"},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: e=5;Secure\r\nSet-Cookie: f=\"x y\"\r\n", "e=5; f=\"x y\""},
      {"HTTP/1.1 200 OK\r\nSet-Cookie: ; Path=/\r\nSet-Cookie: g=7\r\n", "g=7"},  // an empty cookie adds nothing
      {"", ""},
  };
  for (const auto& [block, expected] : rows) {
    SCOPED_TRACE(block);
    EXPECT_EQ(CollectSetCookies(block), Text(expected));
  }
}

TEST(LastLocationTest, TakesTheLastLocationLineInAnyCase) {
  const std::pair<const char*, std::optional<const char*>> rows[] = {
      {"HTTP/1.1 302 Found\r\nLocation: /next\r\n\r\n", "/next"},
      {"HTTP/1.1 302 Found\r\nlocation: /x\r\n\r\n", "/x"},
      {"HTTP/1.1 302 Found\r\nLocation: /a\r\nLOCATION: /b\r\n\r\n", "/b"},
      {"HTTP/1.1 302 Found\r\nLocation: http://h/a: b\r\n", "http://h/a: b"},
      {"HTTP/1.1 302 Found\r\nLocation:/nospace\r\n\r\n", std::nullopt},
      {"HTTP/1.1 200 OK\r\nContent-Location: /c\r\n\r\n", std::nullopt},
  };
  for (const auto& [block, expected] : rows) {
    SCOPED_TRACE(block);
    const std::optional<Text> location = LastLocation(block);
    ASSERT_EQ(location.has_value(), expected.has_value());
    if (expected) {
      EXPECT_EQ(*location, Text(*expected));
    }
  }
}

}  // namespace
}  // namespace lirato
