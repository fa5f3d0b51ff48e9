/*
 * Tests the token endpoint, GrantToken, and the TokenSigner that issues and checks its tokens.
 * GrantToken takes a parsed request, a ClientList of id and secret pairs, a signer and the current
 * time. It returns a TokenReply whose status and JSON body are checked, and a granted token must
 * then pass that same signer's IsValid. Tokens are 64 lowercase hex digits that depend only on the
 * key, the issue time and the lifetime, with nothing stored, so any signer holding the same key
 * accepts them until expiry. The last test covers LoadKey's checks on the key file, and NewKey.
 */
#include "service/protocol/token_grant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "tests/support/temp_directory.h"

namespace lirato::service {
namespace {

using namespace std::chrono_literals;

// A single listed client; kGoodQuery sends exactly this id and secret with the client_credentials
// grant.
const ClientList kCredentials{{"Tq8LmVr3KzB6nYp1HxWc5JfE", "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u"}};
const std::string kGoodQuery =
    "grant_type=client_credentials&client_id=Tq8LmVr3KzB6nYp1HxWc5JfE&client_secret=Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u";

// Returns the token only if the body starts with an access_token of exactly 64 lowercase hex
// digits, otherwise an empty string, which the tests read as no token granted.
std::string TokenOf(const std::string& body) {
  std::smatch match;
  return std::regex_search(body, match, std::regex("^\\{\"access_token\":\"([0-9a-f]{64})\"")) ? match[1].str() : "";
}

class TokenGrantTest : public ::testing::Test {
 protected:
  // Every grant in the fixture uses one signer and one fixed time, so the validity checks never
  // depend on the clock moving.
  TokenReply Get(const std::string& target) {
    return GrantToken({.method = "GET", .target = target}, kCredentials, store, now);
  }
  // A 32-byte key, the smallest LoadKey accepts and the size NewKey makes, with a one-hour
  // lifetime that expires_in must report as 3600.
  TokenSigner store{std::string(32, 'k'), 3600s};
  TokenSigner::Clock::time_point now = TokenSigner::Clock::now();
};

TEST_F(TokenGrantTest, ClientCredentialsGrantIssuesABearerTokenThatValidates) {
  const TokenReply reply = Get("/oauth/2.0/token?" + kGoodQuery);
  EXPECT_EQ(reply.httpStatus, 200);
  const std::string token = TokenOf(reply.body);
  ASSERT_FALSE(token.empty()) << reply.body;
  EXPECT_NE(reply.body.find("\"token_type\":\"bearer\""), std::string::npos);
  EXPECT_NE(reply.body.find("\"expires_in\":3600"), std::string::npos);
  EXPECT_TRUE(store.IsValid(token, now));
  // A second grant with the same credentials must give a different token, so a token is not
  // determined by the client alone.
  EXPECT_NE(TokenOf(Get("/oauth/2.0/token?" + kGoodQuery).body), token);
}

TEST_F(TokenGrantTest, FormPostIsAcceptedToo) {
  // The same form sent as a POST body; the Content-Type carries a charset parameter and must still
  // be accepted.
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
  // A missing or doubled grant_type and a bad escape are invalid_request (400). A missing, unknown
  // or wrong client or secret, including a one-letter case change and an empty secret, is
  // invalid_client (401). Another grant type is unsupported_grant_type, and another path gives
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
    // rfind at position 0 checks that the body begins with the error field, not merely that it
    // contains it.
    EXPECT_EQ(reply.body.rfind("{\"error\":\"" + c.error + "\"", 0), 0u) << reply.body;
    // No error reply may carry an access_token field.
    EXPECT_EQ(reply.body.find("access_token"), std::string::npos);
  }
}

TEST_F(TokenGrantTest, OtherMethodsAndNonFormPostsAreRefused) {
  // DELETE gets 405 even with a valid query, and a POST whose body is JSON rather than
  // form-encoded gets 400.
  EXPECT_EQ(GrantToken({.method = "DELETE", .target = "/oauth/2.0/token?" + kGoodQuery}, kCredentials, store, now)
                .httpStatus,
            405);
  EXPECT_EQ(GrantToken({.method = "POST", .target = "/oauth/2.0/token", .contentType = "application/json",
                        .body = kGoodQuery},
                       kCredentials, store, now)
                .httpStatus,
            400);
}

// A shared service's list: each client with its own secret, and nobody else.
TEST_F(TokenGrantTest, OnlyTheListedClientsGetTokensEachWithItsOwnSecret) {
  // When a list is given only its own pairs count, so the kCredentials pair is refused here
  // because it is not on this list.
  const ClientList clients{{"office", "0123456789abcdef0123"}, {"lab-7", "fedcba9876543210fedc"}};
  struct Case {
    std::string id;
    std::string secret;
    int status;
  };
  const Case cases[] = {
      {"office", "0123456789abcdef0123", 200},
      {"lab-7", "fedcba9876543210fedc", 200},
      {"office", "fedcba9876543210fedc", 401},  // another client's secret
      {"lab-7", "fedcba9876543210fed", 401},
      {"Tq8LmVr3KzB6nYp1HxWc5JfE", "Ns2GhK9wQa4ZrX7mJp1VtL6cBy3DfR8u", 401},  // the built-in pair, not listed
      {"", "", 401},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id + " " + c.secret);
    const TokenReply reply = GrantToken(
        {.method = "GET",
         .target = "/oauth/2.0/token?grant_type=client_credentials&client_id=" + c.id + "&client_secret=" + c.secret},
        clients, store, now);
    EXPECT_EQ(reply.httpStatus, c.status) << reply.body;
    // A token appears in the body exactly when the status is 200.
    EXPECT_EQ(TokenOf(reply.body).empty(), c.status != 200);
  }
  // An empty ClientList refuses every client, the kCredentials pair included.
  EXPECT_EQ(GrantToken({.method = "GET", .target = "/oauth/2.0/token?" + kGoodQuery}, ClientList{}, store, now)
                .httpStatus,
            401);
}

TEST(TokenSigner, TokensExpireAfterTheirLifetime) {
  // Expiry is exclusive: a token is valid one second before its 60 s lifetime ends and refused at
  // exactly 60 s.
  const TokenSigner signer(std::string(32, 'k'), 60s);
  const auto start = TokenSigner::Clock::now();
  const auto issued = signer.Issue(start);
  ASSERT_TRUE(issued);
  EXPECT_EQ(issued->lifetime, 60s);
  EXPECT_TRUE(signer.IsValid(issued->token, start));
  EXPECT_TRUE(signer.IsValid(issued->token, start + 59s));
  EXPECT_FALSE(signer.IsValid(issued->token, start + 60s));
}

// Nothing is stored, so no number of later tokens can push a live one out.
TEST(TokenSigner, ATokenStaysValidAfterThirtyThousandOthers) {
  // A 40-byte key shows that keys above the minimum work. The 30-day lifetime keeps the first
  // token live on day 29 after thirty thousand more have been issued.
  const TokenSigner signer(std::string(40, 'k'), std::chrono::seconds(30 * 24 * 3600));
  const auto now = TokenSigner::Clock::now();
  const auto first = signer.Issue(now);
  ASSERT_TRUE(first);
  std::string last;
  for (int i = 0; i < 30000; ++i) last = signer.Issue(now)->token;
  EXPECT_NE(last, first->token);
  EXPECT_TRUE(signer.IsValid(first->token, now + std::chrono::hours(24 * 29)));
  EXPECT_TRUE(signer.IsValid(last, now));
}

TEST(TokenSigner, OnlyTheSameKeyAcceptsAToken) {
  const std::string key(32, 'a');
  const auto now = TokenSigner::Clock::now();
  const auto issued = TokenSigner(key, 600s).Issue(now);
  ASSERT_TRUE(issued);
  EXPECT_TRUE(TokenSigner(key, 60s).IsValid(issued->token, now));
  EXPECT_FALSE(TokenSigner(std::string(32, 'b'), 600s).IsValid(issued->token, now));
}

TEST(TokenSigner, AlteredOrMalformedTokensAreRefused) {
  const TokenSigner signer(std::string(32, 'k'), 600s);
  const auto now = TokenSigner::Clock::now();
  // Each flip swaps one hex digit between 0 and 1 and keeps the length at 64, so only the
  // signature check can catch it.
  const std::string token = signer.Issue(now)->token;
  const auto flipped = [&](std::size_t at) {
    std::string copy = token;
    copy[at] = copy[at] == '0' ? '1' : '0';
    return copy;
  };
  struct Case {
    std::string name;
    std::string token;
  };
  const Case cases[] = {
      {"empty", ""},
      {"one digit short", token.substr(1)},
      {"one digit more", token + "0"},
      {"expiry pushed on", flipped(2)},
      {"nonce changed", flipped(20)},
      {"signature changed", flipped(63)},
      {"upper-case digits", [&] {
         std::string upper = token;
         // The same value written in upper-case hex is refused, so only lowercase digits are
         // accepted.
         for (auto& c : upper) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
         return upper;
       }()},
      {"not hex", std::string(64, 'z')},
      {"all zero", std::string(64, '0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(signer.IsValid(c.token, now));
  }
}

// The key file is a private file of 32 to 4096 bytes; /dev/zero once ran the service out
// of memory, and a directory ended it with an uncaught exception.
TEST(TokenSigner, KeyFilesArePrivateFilesOfThirtyTwoToFourKilobytes) {
  lirato::testing::TempDirectory directory;
  const auto path = [&](const char* name) { return (directory.path() / name).string(); };
  // WritePrivateFile gives the owner-only mode the loader requires; the shared file is then made
  // group-readable so that it fails on its mode alone.
  lirato::testing::WritePrivateFile(path("short"), std::string(31, 'x'));
  // 31 bytes, a NUL and one more byte make 33. A NUL inside the key must not cut it short, and the
  // length is counted in bytes.
  lirato::testing::WritePrivateFile(path("good"), std::string(31, 'x') + '\0' + "y");
  lirato::testing::WritePrivateFile(path("largest"), std::string(TokenSigner::kMaxKeyBytes, 'k'));
  // kMaxKeyBytes is accepted, and one byte more is refused.
  lirato::testing::WritePrivateFile(path("large"), std::string(TokenSigner::kMaxKeyBytes + 1, 'k'));
  lirato::testing::WriteFile(path("shared"), std::string(32, 'k'));
  std::filesystem::permissions(path("shared"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                   std::filesystem::perms::group_read);
  std::filesystem::create_directory(path("directory"));
  struct Case {
    std::string path;
    std::size_t bytes;  // 0: refused
    std::string error;
  };
  // For each refused file, the error must name both the reason and the path; a bytes value of 0
  // means no key came back.
  const Case cases[] = {
      {path("good"), 33, ""},
      {path("largest"), TokenSigner::kMaxKeyBytes, ""},
      {path("short"), 0, "holds 31 bytes; it needs 32 or more"},
      {path("large"), 0, "holds more than 4096 bytes"},
      {path("shared"), 0, "(mode 0640)"},
      {path("directory"), 0, "is a directory"},
      {"/dev/zero", 0, "is not a regular file"},
      {path("missing"), 0, "cannot read the token key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    const auto key = TokenSigner::LoadKey(c.path, &error);
    // A refused file yields no key, which counts here as size 0.
    EXPECT_EQ(key ? key->size() : 0, c.bytes);
    if (!c.error.empty()) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      EXPECT_NE(error.find(c.path), std::string::npos) << error;
    }
  }
  const auto fresh = TokenSigner::NewKey();
  ASSERT_TRUE(fresh);
  // NewKey makes a key of kMinKeyBytes, and two calls must give different keys.
  EXPECT_EQ(fresh->size(), TokenSigner::kMinKeyBytes);
  EXPECT_NE(fresh, TokenSigner::NewKey());
}

}  // namespace
}  // namespace lirato::service
