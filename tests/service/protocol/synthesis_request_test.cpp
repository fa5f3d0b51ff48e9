/*
 * Tests ParseSynthesisRequest, which turns the client's url-encoded form into a SpeechTask with
 * its token and client identifier, or into a ServiceError that carries an HTTP status and an
 * err_no. Body builds a complete valid form from fixed values and lets a case replace or drop
 * single fields. Parse fixes the text limit and a token check that accepts only the literal
 * "good". The cases cover field decoding, defaults for optional settings, per-field errors,
 * repeated fields, the decoded-byte limit on text, plus-sign handling, and the token being judged
 * before everything else.
 */
#include "service/protocol/synthesis_request.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace lirato::service {
namespace {

const std::string kHello = "%E4%BD%A0%E5%A5%BD";  // 你好

// The client's body with some fields replaced or (value "<none>") left out.
std::string Body(const std::map<std::string, std::string>& changes = {}) {
  // The map only supplies values; fields are written in the fixed order of the loop below, so a
  // change never moves a field.
  std::map<std::string, std::string> values{{"tex", kHello}, {"lan", "zh"}, {"cuid", "torvy"}, {"ctp", "1"},
                                            {"spd", "5"},    {"pit", "5"},  {"vol", "5"},       {"per", "111"},
                                            {"aue", "3"},    {"tok", "good"}};
  for (const auto& [name, value] : changes) values[name] = value;
  std::string body;
  for (const char* name : {"tex", "lan", "cuid", "ctp", "spd", "pit", "vol", "per", "aue", "tok"}) {
    // The marker leaves the field out entirely, which is not the same as an empty value; an empty
    // tok and a missing tok are separate cases below.
    if (values[name] == "<none>") continue;
    body += (body.empty() ? "" : "&") + std::string(name) + "=" + values[name];
  }
  return body;
}

std::variant<SynthesisRequest, ServiceError> Parse(const std::string& body, std::size_t maxText = 1000) {
  // The token validator is passed in, so the parser never looks tokens up itself; here only the
  // literal token good passes.
  return ParseSynthesisRequest(body, {.maxTextBytes = maxText}, [](std::string_view token) { return token == "good"; });
}

TEST(ParseSynthesisRequest, ReadsTheClientsFormIntoAJob) {
  // These values sit at the ends of the accepted ranges: speed 0 and pitch 9 are the bounds that
  // spd=10 and spd=-1 fall outside. per 4 maps to Voice::ExpressiveFemale and aue 6 to
  // AudioFormat::Wav.
  const auto parsed = Parse(Body({{"spd", "0"}, {"pit", "9"}, {"vol", "3"}, {"per", "4"}, {"aue", "6"}}));
  ASSERT_TRUE(std::holds_alternative<SynthesisRequest>(parsed));
  const auto& request = std::get<SynthesisRequest>(parsed);
  EXPECT_EQ(request.job.text, "\xE4\xBD\xA0\xE5\xA5\xBD");
  EXPECT_EQ(request.job.speed, 0);
  EXPECT_EQ(request.job.pitch, 9);
  EXPECT_EQ(request.job.volume, 3);
  EXPECT_EQ(request.job.voice, Voice::ExpressiveFemale);
  EXPECT_EQ(request.job.format, AudioFormat::Wav);
  EXPECT_EQ(request.token, "good");
  EXPECT_EQ(request.clientIdentifier, "torvy");
}

TEST(ParseSynthesisRequest, OptionalSettingsTakeTheirDefaultsAndFieldOrderDoesNotMatter) {
  const auto parsed =
      Parse("tok=good&ctp=1&cuid=c&lan=zh&tex=" + kHello);
  ASSERT_TRUE(std::holds_alternative<SynthesisRequest>(parsed));
  // The result equals a SpeechTask built from the text alone, so spd, pit, vol, per and aue each
  // fall back to that type's defaults when left out.
  EXPECT_EQ(std::get<SynthesisRequest>(parsed).job, (SpeechTask{"\xE4\xBD\xA0\xE5\xA5\xBD"}));
}

TEST(ParseSynthesisRequest, EachBadFieldGivesItsError) {
  struct Case {
    std::map<std::string, std::string> changes;
    int httpStatus;
    int errNo;
  };
  // A missing, empty or rejected token gives 401 with kErrToken. Every other bad field gives 400
  // with kErrParameter. That includes text that decodes but is not UTF-8 or holds a NUL, and
  // numbers written with a sign, a fraction or a leading zero.
  const Case cases[] = {
      {{{"tok", "<none>"}}, 401, kErrToken},
      {{{"tok", ""}}, 401, kErrToken},
      {{{"tok", "stale"}}, 401, kErrToken},
      {{{"tex", "<none>"}}, 400, kErrParameter},
      {{{"tex", ""}}, 400, kErrParameter},
      {{{"tex", "%C4%E3"}}, 400, kErrParameter},       // GBK, not UTF-8
      {{{"tex", "%ED%A0%80"}}, 400, kErrParameter},    // surrogate
      {{{"tex", "a%00b"}}, 400, kErrParameter},        // NUL
      {{{"tex", "%E4%BD"}}, 400, kErrParameter},       // cut character
      {{{"tex", "%E4%BD%A"}}, 400, kErrParameter},     // cut escape
      {{{"lan", "en"}}, 400, kErrParameter},
      {{{"lan", "<none>"}}, 400, kErrParameter},
      {{{"ctp", "2"}}, 400, kErrParameter},
      {{{"cuid", ""}}, 400, kErrParameter},
      {{{"cuid", "<none>"}}, 400, kErrParameter},
      {{{"spd", "10"}}, 400, kErrParameter},
      {{{"spd", "-1"}}, 400, kErrParameter},
      {{{"spd", ""}}, 400, kErrParameter},
      {{{"pit", "a"}}, 400, kErrParameter},
      {{{"vol", "5.0"}}, 400, kErrParameter},
      {{{"vol", "+5"}}, 400, kErrParameter},
      {{{"per", "2"}}, 400, kErrParameter},
      {{{"per", "0111"}}, 400, kErrParameter},
      {{{"aue", "2"}}, 400, kErrParameter},
      {{{"aue", "7"}}, 400, kErrParameter},
      {{{"aue", ""}}, 400, kErrParameter},
  };
  for (const auto& c : cases) {
    const std::string body = Body(c.changes);
    SCOPED_TRACE(body);
    const auto parsed = Parse(body);
    ASSERT_TRUE(std::holds_alternative<ServiceError>(parsed));
    const auto& error = std::get<ServiceError>(parsed);
    EXPECT_EQ(error.httpStatus, c.httpStatus);
    EXPECT_EQ(error.errNo, c.errNo);
    // Each error must carry a message, not only its codes.
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(ParseSynthesisRequest, RepeatedFieldOrBadEscapeAnywhereIsAParameterError) {
  // A field given twice is refused even when both values would pass. A bad escape fails the whole
  // body, even inside an unknown field.
  for (const std::string& body : std::vector<std::string>{Body() + "&spd=3", Body() + "&tex=x", Body() + "&x=%G1", "tex=%zz&tok=good"}) {
    SCOPED_TRACE(body);
    const auto parsed = Parse(body);
    ASSERT_TRUE(std::holds_alternative<ServiceError>(parsed));
    EXPECT_EQ(std::get<ServiceError>(parsed).errNo, kErrParameter);
  }
}

TEST(ParseSynthesisRequest, TextLimitCountsDecodedUtf8Bytes) {
  // 333 characters of three bytes: 999 bytes fit a limit of 1000, 1002 do not.
  std::string fits;
  // kHello.substr(0, 9) is the first escaped character, three bytes once decoded. 333 copies make
  // 999 bytes, and one more makes 1002, over the limit of 1000 that Parse uses by default.
  for (int i = 0; i < 333; ++i) fits += kHello.substr(0, 9);
  EXPECT_TRUE(std::holds_alternative<SynthesisRequest>(Parse(Body({{"tex", fits}}))));
  const auto parsed = Parse(Body({{"tex", fits + kHello.substr(0, 9)}}));
  ASSERT_TRUE(std::holds_alternative<ServiceError>(parsed));
  EXPECT_EQ(std::get<ServiceError>(parsed).errNo, kErrTextTooLong);
  // Text over the limit answers 413 with kErrTextTooLong, not the 400 of a bad field.
  EXPECT_EQ(std::get<ServiceError>(parsed).httpStatus, 413);
}

TEST(ParseSynthesisRequest, PlusInTheTextIsASpaceAndEncodedPlusIsAPlus) {
  // A bare plus becomes a space while an escaped plus stays a plus, so 1+1%2B1 decodes to 1 1+1.
  const auto parsed = Parse(Body({{"tex", "1+1%2B1"}}));
  ASSERT_TRUE(std::holds_alternative<SynthesisRequest>(parsed));
  EXPECT_EQ(std::get<SynthesisRequest>(parsed).job.text, "1 1+1");
}

TEST(ParseSynthesisRequest, TokenIsCheckedBeforeTheOtherFields) {
  // spd=x alone would be a parameter error, yet the stale token's error is the one returned, so
  // the token is checked first.
  const auto parsed = Parse(Body({{"tok", "stale"}, {"spd", "x"}}));
  ASSERT_TRUE(std::holds_alternative<ServiceError>(parsed));
  EXPECT_EQ(std::get<ServiceError>(parsed).errNo, kErrToken);
}

}  // namespace
}  // namespace lirato::service
