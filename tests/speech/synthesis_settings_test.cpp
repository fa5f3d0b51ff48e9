/*
 * Checks that chosen settings become the right form fields through OptionsFor and
 * SynthesisFormBody, and that each audio format maps to its code and extension and back. Each body
 * is compared whole with one that ClientForm builds field by field, so a wrong value, a wrong
 * field or a changed field order all show up. Untouched settings must give the same body as empty
 * SynthesisOptions, so the two routes cannot hold different defaults.
 */
#include "speech/synthesis_settings.h"

#include <gtest/gtest.h>

#include "speech/form_body.h"
#include "tests/support/client_form.h"
#include "text/code_page.h"

namespace lirato {
namespace {

using testing::ClientForm;
using testing::PercentEncodeAll;

// The expected tex is the literal's own bytes percent-encoded, while the client is handed the text
// through Gbk, so the body carries the text in another encoding than the one the client is given.
TEST(SynthesisSettings, UntouchedSettingsSendTheBodyOfEveryOmittedField) {
  const Text text = Gbk("你好");
  const std::string expected = ClientForm({.tex = PercentEncodeAll("你好"), .tok = "t"});
  EXPECT_EQ(SynthesisFormBody(text, OptionsFor(SynthesisSettings{}), Text("t")).str(), expected);
  EXPECT_EQ(SynthesisFormBody(text, SynthesisOptions{}, Text("t")).str(), expected);
}

TEST(SynthesisSettings, EachSettingReachesItsOwnField) {
  struct Case {
    const char* name;
    SynthesisSettings settings;
    testing::FormFieldsForTest fields;
  };
  const Case cases[] = {
      {"slowest", {.speed = 0}, {.spd = "0"}},
      {"fastest", {.speed = 9}, {.spd = "9"}},
      {"low pitch", {.pitch = 1}, {.pit = "1"}},
      {"quiet", {.volume = 0}, {.vol = "0"}},
      {"loud", {.volume = 9}, {.vol = "9"}},
      {"标准男", {.voice = Voice::StandardMale}, {.per = "1"}},
      {"标准女", {.voice = Voice::StandardFemale}, {.per = "0"}},
      {"情感男", {.voice = Voice::EmotionalMale}, {.per = "3"}},
      {"情感女", {.voice = Voice::EmotionalFemale}, {.per = "4"}},
      {"pcm-16k", {.format = AudioFormat::Pcm16k}, {.aue = "4"}},
      {"pcm-8k", {.format = AudioFormat::Pcm8k}, {.aue = "5"}},
      {"wav", {.format = AudioFormat::Wav}, {.aue = "6"}},
      {"all at once",
       {.speed = 9, .pitch = 2, .volume = 7, .voice = Voice::EmotionalFemale, .format = AudioFormat::Wav},
       {.spd = "9", .pit = "2", .vol = "7", .per = "4", .aue = "6"}},
  };
  // c is a copy so that tex and tok can be filled in for each case without touching the const
  // table; every case shares the text "a" and the token "t", so only the field the setting names
  // may differ from the defaults.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    c.fields.tex = PercentEncodeAll("a");
    c.fields.tok = "t";
    EXPECT_EQ(SynthesisFormBody(Text("a"), OptionsFor(c.settings), Text("t")).str(), ClientForm(c.fields));
  }
}

TEST(SynthesisSettings, FormatsHaveTheirCodeAndExtensionAndReadBack) {
  struct Case {
    AudioFormat format;
    const char* code;
    const char* extension;
  };
  const Case cases[] = {{AudioFormat::Mp3, "3", "mp3"},
                        {AudioFormat::Pcm16k, "4", "pcm"},
                        {AudioFormat::Pcm8k, "5", "pcm"},
                        {AudioFormat::Wav, "6", "wav"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(AudioFormatCode(c.format), Text(c.code));
    EXPECT_EQ(AudioFormatExtension(c.format), c.extension);
    EXPECT_EQ(AudioFormatOfCode(c.code), c.format);
  }
  // Only the four exact codes read back: empty, unknown, zero-padded and trailing-space codes all
  // give nullopt, so the lookup neither trims nor parses numbers.
  for (const char* other : {"", "7", "2", "03", "6 "}) EXPECT_EQ(AudioFormatOfCode(other), std::nullopt) << other;
}

// With no voice chosen, VoiceCode gives the same per value that FormFieldsForTest uses as the
// client's default.
TEST(SynthesisSettings, NoVoiceChosenIsTheServicesDefault) { EXPECT_EQ(VoiceCode(std::nullopt), Text("111")); }

}  // namespace
}  // namespace lirato
