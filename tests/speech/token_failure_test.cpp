// Why no token came back, from the exchange's traces and from stand-in token endpoints:
// down, with a certificate the client does not trust, refusing the credentials, and
// answering without a token. The job still posts its text, with an empty token, and its
// reason names the token's cause rather than the speech endpoint's answer to it.
#include "speech/token_failure.h"

#include <gtest/gtest.h>

#include "net/transport_settings.h"
#include "speech/access_token.h"
#include "speech_fixture.h"
#include "text/code_page.h"

namespace lirato::speech_test {
namespace {

// ClassifyTokenReply decides from the recorded exchange alone: no answer is Unreachable unless the
// certificate was refused; 401 and 403 count as refused credentials whatever the body, and a 400
// does so only when its error is invalid_client or unauthorized_client, with or without a space
// after the colon; any other answer without a read token, a 200 included, is NoTokenInReply.
TEST(TokenFailure, ClassifiedFromWhatTheExchangeLeft) {
  struct Case {
    const char* name;
    TokenExchange exchange;
    TokenFailure expected;
  };
  const Case cases[] = {
      {"token read", {.answered = true, .status = 200, .tokenRead = true}, TokenFailure::None},
      {"no answer", {}, TokenFailure::Unreachable},
      {"certificate refused", {.certificateRefused = true}, TokenFailure::CertificateRefused},
      {"401", {.answered = true, .status = 401, .body = "{\"error\":\"invalid_client\"}"},
       TokenFailure::CredentialsRefused},
      {"403 without a body", {.answered = true, .status = 403}, TokenFailure::CredentialsRefused},
      {"400 invalid_client", {.answered = true, .status = 400, .body = "{\"error\":\"invalid_client\"}"},
       TokenFailure::CredentialsRefused},
      {"400 unauthorized_client", {.answered = true, .status = 400, .body = "{\"error\": \"unauthorized_client\"}"},
       TokenFailure::CredentialsRefused},
      {"400 other error", {.answered = true, .status = 400, .body = "{\"error\":\"invalid_request\"}"},
       TokenFailure::NoTokenInReply},
      {"200 without a token", {.answered = true, .status = 200, .body = "{\"expires_in\":1}"},
       TokenFailure::NoTokenInReply},
      {"500", {.answered = true, .status = 500}, TokenFailure::NoTokenInReply},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyTokenReply(c.exchange), c.expected);
  }
}

// The speech endpoint rejects a body that ends in an empty tok field, so each case shows that the
// job's reason names the token's cause and not this 401 message.
class TokenFailureCauses : public SpeechServiceTest {
 protected:
  // The speech endpoint as the local service answers an empty token.
  void RefuseEmptyTokens() {
    speech_.SetResponder([](const RecordedRequest& request) {
      if (request.body.ends_with("&tok=")) return ErrorReply("401 Unauthorized", "令牌无效或已过期");
      return AudioReply("MP3");
    });
  }
};

TEST_F(TokenFailureCauses, EachCauseIsNamedAndThePostStillGoesOutWithAnEmptyToken) {
  struct Case {
    const char* name;
    std::function<void(SpeechServiceTest&)> arrange;
    TokenFailure failure;
    const char* reason;
  };
  const Case cases[] = {
      {"endpoint down", [](SpeechServiceTest& t) { t.tokenHost_ = Text(DeadHost()); }, TokenFailure::Unreachable,
       "未能取得访问令牌：服务不可达"},
      {"untrusted certificate", [](SpeechServiceTest&) {
         // InitTransport changes trust for every request of the process, so after this case the
         // token endpoint's certificate no longer verifies; the loop restores the test CA after
         // each job.
         InitTransport({.caFile = testing::GetTestCertificates().otherCaFile});
       },
       TokenFailure::CertificateRefused, "未能取得访问令牌：证书不受信任"},
      {"credentials refused",
       [](SpeechServiceTest& t) {
         t.token_.SetResponder([](const RecordedRequest&) {
           return ScriptedReply{.status = "401 Unauthorized",
                                .headers = {{"Content-Type", "application/json"}},
                                .body = "{\"error\":\"invalid_client\"}"};
         });
       },
       TokenFailure::CredentialsRefused, "未能取得访问令牌：凭据被拒绝"},
      {"reply without a token",
       [](SpeechServiceTest& t) {
         t.token_.SetResponder([](const RecordedRequest&) {
           return ScriptedReply{.headers = {{"Content-Type", "application/json"}}, .body = "{\"expires_in\":3600}"};
         });
       },
       TokenFailure::NoTokenInReply, "未能取得访问令牌：服务未返回令牌"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset and RefuseEmptyTokens run before arrange, so the hosts, responders or transport that
    // the case sets are the ones in force for its job.
    Reset();
    RefuseEmptyTokens();
    c.arrange(*this);
    const SynthesisOutcome outcome = Run(Gbk("你好"));
    // The test CA is restored right after the job and before any assertion, so a failed ASSERT in
    // the certificate case cannot leave later cases distrusting the token endpoint.
    InitTransport({.caFile = testing::GetTestCertificates().caFile});
    EXPECT_EQ(outcome.status, SynthesisStatus::NoToken);
    EXPECT_EQ(outcome.tokenFailure, c.failure);
    EXPECT_EQ(DescribeOutcome(outcome), Gbk(c.reason));
    ASSERT_EQ(speech_.Requests().size(), 1u);
    // Whatever the cause, exactly one post goes out, carrying the text and an empty tok field.
    EXPECT_EQ(speech_.Requests()[0].body, DefaultBody("你好", ""));
  }
}

// Here the speech endpoint keeps the fixture's responder, which accepts the empty token, so the
// job succeeds, yet the outcome still records why no token was obtained.
TEST_F(TokenFailureCauses, AJobWhosePostsSucceedWithoutATokenSucceeds) {
  tokenHost_ = Text(DeadHost());
  const SynthesisOutcome outcome = Run(Gbk("你好"));
  EXPECT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.tokenFailure, TokenFailure::Unreachable);
}

}  // namespace
}  // namespace lirato::speech_test
