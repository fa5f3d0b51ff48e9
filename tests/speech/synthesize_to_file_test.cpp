// What goes on the wire: the form bodies, their order and the chunking of long texts.
#include "speech/synthesize_to_file.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/speech/speech_fixture.h"

namespace lirato::speech_test {
namespace {

using SynthesisRequests = SpeechServiceTest;

// GBK and UTF-8 forms of the characters the texts below are made of.
constexpr char kGbkSpeech[] = "\xD3\xEF";         // 语
// Each GBK form is two bytes and each UTF-8 form three, so a text's length counted for chunking
// differs from its length on the wire.
constexpr char kUtf8Speech[] = "\xE8\xAF\xAD";
constexpr char kGbkSound[] = "\xD2\xF4";          // 音
constexpr char kUtf8Sound[] = "\xE9\x9F\xB3";
constexpr char kGbkFullWidthA[] = "\xA3\xC1";     // Ａ
constexpr char kUtf8FullWidthA[] = "\xEF\xBC\xA1";

// From the cases: below 2000 GBK bytes the text goes out unchanged in one request; from 2000 bytes
// on, full-width letters are folded, the text is split after full stops, pieces are added to a
// chunk until it passes 2000 bytes, a piece is never cut, and a full stop is appended unless the
// chunk already ends in one. E.g. 1500 + 2 + 1500 + 2 = 3004 passes 2000 and closes the chunk, so
// the 100 remaining bytes start another.
TEST_F(SynthesisRequests, ChunksTheTextAtFullStops) {
  const std::string stop = kGbkFullStop;
  const std::string utf8Stop = kUtf8FullStop;
  struct Case {
    const char* name;
    std::string gbkText;
    std::vector<std::string> utf8Chunks;  // one request each, in order
  };
  const std::vector<Case> cases = {
      {"1999 bytes: one request, no half-width folding, no full stop added",
       kGbkFullWidthA + stop + Repeat("a", 1995), {kUtf8FullWidthA + utf8Stop + Repeat("a", 1995)}},
      {"exactly 2000 bytes: chunked, folded to half width, full stop added",
       kGbkFullWidthA + Repeat("b", 1998), {"A" + Repeat("b", 1998) + utf8Stop}},
      {"2000 bytes or more without a full stop: one chunk", Repeat("c", 2500), {Repeat("c", 2500) + utf8Stop}},
      {"ending in a full stop: no doubled full stop", Repeat("c", 1000) + stop + Repeat("d", 1200) + stop,
       {Repeat("c", 1000) + utf8Stop + Repeat("d", 1200) + utf8Stop}},
      {"two adjacent full stops keep the empty piece", Repeat("e", 1000) + stop + stop + Repeat("f", 1200),
       {Repeat("e", 1000) + utf8Stop + utf8Stop + Repeat("f", 1200) + utf8Stop}},
      // GBK bytes are counted: 750 characters are 1500 bytes in GBK but 2250 in UTF-8.
      {"pieces of 1500 and 1500 bytes: one request of 3004 bytes",
       Repeat(kGbkSpeech, 750) + stop + Repeat(kGbkSound, 750),
       {Repeat(kUtf8Speech, 750) + utf8Stop + Repeat(kUtf8Sound, 750) + utf8Stop}},
      {"pieces of 1500, 1500 and 100 bytes: 3004 bytes, then the remaining 102",
       Repeat("g", 1500) + stop + Repeat("h", 1500) + stop + Repeat("i", 100),
       {Repeat("g", 1500) + utf8Stop + Repeat("h", 1500) + utf8Stop, Repeat("i", 100) + utf8Stop}},
      {"a single piece of 5000 bytes is sent whole", Repeat("j", 5000), {Repeat("j", 5000) + utf8Stop}},
      {"a leading full stop gives an empty first piece", stop + Repeat("k", 2100), {utf8Stop + Repeat("k", 2100) + utf8Stop}},
      {"an empty text is still sent", "", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests are cleared for each case, but the output file is not, so the comparison with one
    // "MP3" per expected request also relies on each job rewriting the file rather than appending
    // to the last case's.
    speech_.ClearRequests();
    const SynthesisOutcome outcome = Run(Text(c.gbkText));
    EXPECT_TRUE(outcome.succeeded()) << DescribeOutcome(outcome).str();
    const auto requests = speech_.Requests();
    std::vector<std::string> expected;
    for (const auto& chunk : c.utf8Chunks) expected.push_back(DefaultBody(chunk));
    EXPECT_EQ(Bodies(requests), expected);
    for (const auto& request : requests) {
      EXPECT_EQ(request.method, "POST");
      EXPECT_EQ(request.target, "/text2audio");
    }
    EXPECT_EQ(ReadFile(OutputPath()), Repeat("MP3", static_cast<int>(c.utf8Chunks.size())));
  }
}

// Even an empty text yields a body whose first field is tex with nothing after the equals sign,
// followed by every default field and the fixture's token.
TEST_F(SynthesisRequests, EmptyTextBodyStartsWithAnEmptyTexField) {
  Run(Text(""));
  const auto requests = speech_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, std::string("tex=&lan=zh&cuid=torvy&ctp=1&spd=5&pit=5&vol=5&per=111&aue=3&tok=") + kToken);
}

// Given fields go into the body as they are, without encoding or range checks: an empty string
// stays empty rather than falling back to the default, vol may be 15, and "4&x=y" adds a field of
// its own.
TEST_F(SynthesisRequests, GivenFieldsAreSentVerbatimAndOmittedOnesTakeTheirDefaults) {
  struct Case {
    const char* name;
    std::function<void(SynthesisOptions&)> give;
    std::string afterText;
  };
  const std::vector<Case> cases = {
      {"all omitted", [](SynthesisOptions&) {}, "&lan=zh&cuid=torvy&ctp=1&spd=5&pit=5&vol=5&per=111&aue=3&tok="},
      {"audio format given empty", [](SynthesisOptions& o) { o.audioFormat = Text(""); },
       "&lan=zh&cuid=torvy&ctp=1&spd=5&pit=5&vol=5&per=111&aue=&tok="},
      {"every field given, none encoded or checked",
       [](SynthesisOptions& o) {
         o.speed = Text("9");
         o.pitch = Text("0");
         o.volume = Text("15");
         o.voice = Text("4&x=y");
         o.clientIdentifier = Text("");
         o.audioFormat = Text("6");
       },
       "&lan=zh&cuid=&ctp=1&spd=9&pit=0&vol=15&per=4&x=y&aue=6&tok="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    speech_.ClearRequests();
    // Options() must leave every field at its default, as the "all omitted" case expects the
    // client defaults; each lambda then changes only its own fields.
    SynthesisOptions options = Options();
    c.give(options);
    SynthesizeToFile(OutputText(), Text("hi"), options);
    const auto requests = speech_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // "hi" is short, so it is percent-encoded byte by byte as %68%69 and not chunked.
    EXPECT_EQ(requests[0].body, "tex=%68%69" + c.afterText + kToken);
  }
}

// The token is fetched once per job, not once per chunk: two speech requests, one token request,
// and both bodies end with the same token.
TEST_F(SynthesisRequests, OneTokenServesEveryChunk) {
  const std::string text = Repeat("g", 1500) + kGbkFullStop + Repeat("h", 1500) + kGbkFullStop + Repeat("i", 100);
  Run(Text(text));
  EXPECT_EQ(token_.Requests().size(), 1u);
  const auto requests = speech_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_TRUE(request.body.ends_with(std::string("&tok=") + kToken));
}

// A 401 from the token endpoint does not stop the job: both chunks are still posted, and the last
// one carries an empty tok field.
TEST_F(SynthesisRequests, AnEmptyTokenStillSendsEveryRequest) {
  token_.SetResponder([](const RecordedRequest&) {
    return ScriptedReply{.status = "401 Unauthorized", .body = R"({"error":"invalid_client"})"};
  });
  const std::string text = Repeat("g", 1500) + kGbkFullStop + Repeat("h", 1500) + kGbkFullStop + Repeat("i", 100);
  Run(Text(text));
  const auto requests = speech_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, DefaultBody(Repeat("i", 100) + kUtf8FullStop, ""));
}

TEST_F(SynthesisRequests, TheCallersTextIsLeftAloneSoASecondJobSendsTheSameRequest) {
  // A short text would otherwise be percent-encoded in place, a long one folded.
  for (const std::string& original : {std::string("hello ") + kGbkFullWidthA, Repeat("l", 2000) + kGbkFullWidthA}) {
    speech_.ClearRequests();
    // The short text, under 2000 bytes, goes out encoded as one request; the long one, 2002 bytes,
    // goes through chunking and folding, so both paths are checked for working on a copy.
    const Text text(original);
    Run(text);
    Run(text);
    EXPECT_EQ(text.str(), original);
    const auto bodies = Bodies(speech_.Requests());
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], bodies[1]);
  }
}

}  // namespace
}  // namespace lirato::speech_test
