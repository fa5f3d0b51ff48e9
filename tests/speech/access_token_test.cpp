/*
 * Tests FetchAccessToken against a RecordingServer over TLS, which records each request and
 * answers with a scripted reply. The first cases show how the token is read: the body is searched
 * for the exact text of the access_token member, and the characters up to the next quote are
 * taken, whatever the HTTP status. Other cases show which query is sent for given or missing
 * credentials. They also show that a transport failure or an abandon callback gives an empty
 * token, and that the default hosts come from build settings.
 */
#include "speech/access_token.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/speech/speech_fixture.h"

namespace lirato::speech_test {
namespace {

using namespace std::chrono_literals;

class AccessTokenTest : public ::testing::Test {
 protected:
  AccessTokenTest() : server_(RecordingServer::Options{.tls = true}) {}

  // nullopt for either credential makes FetchAccessToken fall back to the built-in pair, as the
  // second test shows; the host is always this fixture's server.
  Text Fetch(std::optional<Text> id = std::nullopt, std::optional<Text> secret = std::nullopt) {
    return FetchAccessToken(id, secret, Text(server_.HostPort()));
  }

  RecordingServer server_;
};

TEST_F(AccessTokenTest, ReadsTheStringValueOfTheFirstTokenMember) {
  struct Case {
    const char* name;
    std::string status;
    std::string body;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a value", "200 OK", R"({"access_token":"24.abc-DEF.2592000","expires_in":2592000})", "24.abc-DEF.2592000"},
      {"token member not first", "200 OK", R"({"expires_in":1,"access_token":"xyz"})", "xyz"},
      {"an empty value", "200 OK", R"({"access_token":"","expires_in":1})", ""},
      {"marker without a later quote", "200 OK", R"({"access_token":"abc)", ""},
      {"two token members", "200 OK", R"({"access_token":"first","access_token":"second"})", "first"},
      {"member name in other letter case", "200 OK", R"({"Access_Token":"abc"})", ""},
      {"space after the colon does not match the marker", "200 OK", R"({"access_token": "abc"})", ""},
      {"the service's error object", "401 Unauthorized", R"({"error":"invalid_client"})", ""},
      {"the status is not looked at", "500 Internal Server Error", R"({"access_token":"anyway"})", "anyway"},
      {"an empty reply", "200 OK", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The responder captures c by reference, so it is set again on every pass before Fetch runs;
    // only the status and the body change between cases.
    server_.SetResponder([&](const RecordedRequest&) {
      return ScriptedReply{.status = c.status, .headers = {{"Content-Type", "application/json"}}, .body = c.body};
    });
    EXPECT_EQ(Fetch().str(), c.expected);
  }
}

TEST_F(AccessTokenTest, UsesBothGivenCredentialsOrBothBuiltInOnes) {
  const std::string builtIn =
      "/oauth/2.0/token?grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE"
      "&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";
  struct Case {
    const char* name;
    std::optional<Text> id;
    std::optional<Text> secret;
    std::string target;
  };
  // Credentials are used only as a pair: if either one is missing, both built-in ones are sent.
  // Given values go into the query without percent-encoding, so "+", "&" and "%41" reach the
  // server as typed. Empty strings still replace the built-in pair.
  const std::vector<Case> cases = {
      {"neither given", std::nullopt, std::nullopt, builtIn},
      {"only the identifier given", Text("myid"), std::nullopt, builtIn},
      {"only the secret given", std::nullopt, Text("mysecret"), builtIn},
      {"both given, sent unencoded", Text("my+id"), Text("s&c=t%41"),
       "/oauth/2.0/token?grant_type=client_credentials&client_id=my+id&client_secret=s&c=t%41"},
      {"both given empty", Text(""), Text(""), "/oauth/2.0/token?grant_type=client_credentials&client_id=&client_secret="},
  };
  server_.SetResponder([](const RecordedRequest&) { return TokenReply("t"); });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the recorded requests first lets each case assert that exactly one GET was sent,
    // with an empty body and over TLS.
    server_.ClearRequests();
    EXPECT_EQ(Fetch(c.id, c.secret).str(), "t");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, c.target);
    EXPECT_TRUE(requests[0].tls);
    EXPECT_EQ(requests[0].body, "");
  }
}

TEST(AccessToken, TransportFailureGivesAnEmptyToken) {
  // With DeadHost as the host the request fails in transport, and the function gives an empty Text
  // rather than signalling an error.
  EXPECT_EQ(FetchAccessToken(std::nullopt, std::nullopt, Text(DeadHost())).str(), "");
}

TEST_F(AccessTokenTest, AbandonEndsAHungRequestWithAnEmptyToken) {
  server_.SetResponder([](const RecordedRequest&) { return ScriptedReply{.neverReply = true}; });
  std::atomic<int> polls = 0;
  const auto start = std::chrono::steady_clock::now();
  // The fourth argument is polled while the request waits. Once it returns true, here after 200
  // ms, the request is given up and the token is empty. The server never replies, so without this
  // callback the call would not return.
  const Text token = FetchAccessToken(std::nullopt, std::nullopt, Text(server_.HostPort()), [&] {
    ++polls;
    return std::chrono::steady_clock::now() - start > 200ms;
  });
  EXPECT_EQ(token.str(), "");
  EXPECT_GT(polls.load(), 0);
}

// BUILT_TOKEN_HOST and BUILT_SPEECH_HOST are compile-time definitions, and the default hosts must
// equal them exactly.
TEST(AccessToken, DefaultHostIsTheBuildSetting) {
  EXPECT_EQ(DefaultTokenHost().str(), BUILT_TOKEN_HOST);
  EXPECT_EQ(DefaultSpeechHost().str(), BUILT_SPEECH_HOST);
}

}  // namespace
}  // namespace lirato::speech_test
