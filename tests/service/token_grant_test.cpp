/*
 * Tests GrantToken, which turns one token-endpoint request into a TokenReply, and TokenStore,
 * which holds issued tokens with a lifetime and a capacity. The fixture passes the same store and
 * the same time point into every GrantToken call. A test can therefore check afterwards that a
 * granted token is known to the store, or that a run of failed requests left the store empty.
 * Requests carry a method and a target, and for POST also a content type and a body. Replies are
 * judged by status and by the first JSON member of the body.
 */
#include "service/token_grant.h"

#include <gtest/gtest.h>

#include <regex>

namespace lirato::service {
namespace {

using namespace std::chrono_literals;

// These are the credentials GrantToken compares against, and kGoodQuery carries exactly the same
// pair, so a change to one must be matched in the other.
const ClientCredentials kCredentials{"Tq8LmVr3KzB6nYp1HxWc5JfE", "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u"};
const std::string kGoodQuery =
    "grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

// Returns the token only when the body starts with the access_token member and its value is
// exactly 64 lowercase hex characters; any other shape gives an empty string, which the tests read
// as no token issued.
std::string TokenOf(const std::string& body) {
  std::smatch match;
  return std::regex_search(body, match, std::regex("^\\{\"access_token\":\"([0-9a-f]{64})\"")) ? match[1].str() : "";
}

class TokenGrantTest : public ::testing::Test {
 protected:
  TokenReply Get(const std::string& target) {
    return GrantToken({.method = "GET", .target = target}, kCredentials, store, now);
  }
  // Capacity 100 and a one-hour lifetime; the lifetime is why a granted reply must report
  // expires_in 3600.
  TokenStore store{100, 3600s};
  // Taken once per test, so granting and the later IsValid checks use the same instant.
  TokenStore::Clock::time_point now = TokenStore::Clock::now();
};

TEST_F(TokenGrantTest, ClientCredentialsGrantIssuesABearerTokenThatTheStoreKnows) {
  const TokenReply reply = Get("/oauth/2.0/token?" + kGoodQuery);
  EXPECT_EQ(reply.httpStatus, 200);
  const std::string token = TokenOf(reply.body);
  ASSERT_FALSE(token.empty()) << reply.body;
  EXPECT_NE(reply.body.find("\"token_type\":\"bearer\""), std::string::npos);
  EXPECT_NE(reply.body.find("\"expires_in\":3600"), std::string::npos);
  EXPECT_TRUE(store.IsValid(token, now));
  // A second grant for the same query must give a new token, not the first one again.
  EXPECT_NE(TokenOf(Get("/oauth/2.0/token?" + kGoodQuery).body), token);
}

TEST_F(TokenGrantTest, FormPostIsAcceptedToo) {
  const TokenReply reply = GrantToken({.method = "POST",
                                       .target = "/oauth/2.0/token",
                                       .contentType = "application/x-www-form-urlencoded; charset=UTF-8",
                                       .body = kGoodQuery},
                                      kCredentials, store, now);
  EXPECT_EQ(reply.httpStatus, 200);
  EXPECT_FALSE(TokenOf(reply.body).empty());
}

TEST_F(TokenGrantTest, ErrorsFollowTheOAuthErrorObject) {
  struct Case {
    std::string target;
    int status;
    std::string error;
  };
  const std::string id = "&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE";
  const std::string secret = "&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";
  // Each row breaks one rule. A missing query, a missing grant_type, a repeated parameter or a bad
  // percent escape give 400 invalid_request. A missing, wrong or empty credential gives 401
  // invalid_client, including a secret that differs from the right one only in the case of its
  // last letter. An unknown grant type gives 400 unsupported_grant_type, and a wrong path gives
  // 404.
  const Case cases[] = {
      {"/oauth/2.0/token", 400, "invalid_request"},
      {"/oauth/2.0/token?" + id.substr(1) + secret, 400, "invalid_request"},
      {"/oauth/2.0/token?grant_type=client_credentials&grant_type=client_credentials" + id + secret, 400,
       "invalid_request"},
      {"/oauth/2.0/token?grant_type=client_credentials%ZZ" + id + secret, 400, "invalid_request"},
      {"/oauth/2.0/token?grant_type=client_credentials" + id, 401, "invalid_client"},
      {"/oauth/2.0/token?grant_type=client_credentials" + secret, 401, "invalid_client"},
      {"/oauth/2.0/token?grant_type=client_credentials&client_id=x" + secret, 401, "invalid_client"},
      {"/oauth/2.0/token?grant_type=client_credentials" + id + "&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8U", 401,
       "invalid_client"},
      {"/oauth/2.0/token?grant_type=client_credentials" + id + "&client_secret=", 401, "invalid_client"},
      {"/oauth/2.0/token?grant_type=password" + id + secret, 400, "unsupported_grant_type"},
      {"/oauth/2.0/other?" + kGoodQuery, 404, "invalid_request"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const TokenReply reply = Get(c.target);
    EXPECT_EQ(reply.httpStatus, c.status);
    // rfind from position 0 only matches at the start, so this checks that the body begins with
    // the error member.
    EXPECT_EQ(reply.body.rfind("{\"error\":\"" + c.error + "\"", 0), 0u) << reply.body;
    EXPECT_EQ(reply.body.find("access_token"), std::string::npos);
  }
  // No refused request may have put a token into the store.
  EXPECT_EQ(store.Size(), 0u);
}

TEST_F(TokenGrantTest, OtherMethodsAndNonFormPostsAreRefused) {
  EXPECT_EQ(GrantToken({.method = "DELETE", .target = "/oauth/2.0/token?" + kGoodQuery}, kCredentials, store, now)
                .httpStatus,
            405);
  // A form-shaped body is still refused with 400 when the content type is not form-encoded.
  EXPECT_EQ(GrantToken({.method = "POST", .target = "/oauth/2.0/token", .contentType = "application/json",
                        .body = kGoodQuery},
                       kCredentials, store, now)
                .httpStatus,
            400);
}

TEST(TokenStore, TokensExpireAfterTheirLifetime) {
  TokenStore store(10, 60s);
  const auto start = TokenStore::Clock::now();
  const auto issued = store.Issue(start);
  ASSERT_TRUE(issued);
  EXPECT_EQ(issued->lifetime, 60s);
  // Validity ends exactly at issue time plus lifetime: a token issued at 0 s is valid at 59 s and
  // invalid at 60 s.
  EXPECT_TRUE(store.IsValid(issued->token, start + 59s));
  EXPECT_FALSE(store.IsValid(issued->token, start + 60s));
  EXPECT_FALSE(store.IsValid("", start));
  // Dropping the first character must not leave a token that still matches.
  EXPECT_FALSE(store.IsValid(issued->token.substr(1), start));
}

TEST(TokenStore, StaysWithinCapacityDroppingExpiredThenOldestTokens) {
  TokenStore store(3, 60s);
  const auto start = TokenStore::Clock::now();
  const auto first = store.Issue(start);
  const auto second = store.Issue(start + 10s);
  const auto third = store.Issue(start + 20s);
  const auto fourth = store.Issue(start + 30s);  // full: the oldest goes
  EXPECT_EQ(store.Size(), 3u);
  // The fourth issue at 30 s finds the store full and drops the first token, the oldest one, even
  // though it would not expire until 60 s.
  EXPECT_FALSE(store.IsValid(first->token, start + 30s));
  EXPECT_TRUE(store.IsValid(second->token, start + 30s));
  EXPECT_TRUE(store.IsValid(fourth->token, start + 30s));
  // At 75 s the first two have expired and are swept before the new one goes in.
  const auto fifth = store.Issue(start + 75s);
  // At 75 s the second token, issued at 10 s, has been expired since 70 s. After the sweep the
  // third, fourth and fifth tokens remain, so the size stays 3.
  EXPECT_EQ(store.Size(), 3u);
  EXPECT_TRUE(store.IsValid(third->token, start + 75s));
  EXPECT_TRUE(store.IsValid(fifth->token, start + 75s));
}

}  // namespace
}  // namespace lirato::service
