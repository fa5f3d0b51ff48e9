// The language chosen from the locale, and the lines a user and a script read.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "text/code_page.h"

namespace lirato::cli {
namespace {

// The first of LC_ALL, LC_MESSAGES and LANG that is set and not empty decides; Chinese comes only
// from the language code zh itself, so "zha_CN" stays English.
TEST(LanguageOfLocale, LcAllThenLcMessagesThenLang) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language language;
  };
  // {nullptr, "C", "zh_CN.UTF-8"} gives English because a set LC_MESSAGES overrides LANG, even
  // with "C".
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
      {nullptr, nullptr, "zh_TW", Language::Chinese},
      {nullptr, nullptr, "zh", Language::Chinese},
      {nullptr, nullptr, "de_DE.UTF-8", Language::English},
      {nullptr, nullptr, "C", Language::English},
      {nullptr, "zh_CN.GBK", "en_US.UTF-8", Language::Chinese},
      {nullptr, "C", "zh_CN.UTF-8", Language::English},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},
      {"zh_SG", "C", "C", Language::Chinese},
      // Empty counts as unset.
      {"", "", "zh_CN.UTF-8", Language::Chinese},
      // Not the language zh, merely starting with the letters.
      {nullptr, nullptr, "zha_CN", Language::English},
  };
  for (const Case& c : cases) {
    // An unset variable shows as "-" in the trace.
    SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcMessages ? c.lcMessages : "-") + " " +
                 (c.lang ? c.lang : "-"));
    EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language);
  }
}

// The first line names value, option and valid range; the second points at --help; both end in a
// newline.
TEST(UsageErrorText, OneLineThenTheUsageWithTheHint) {
  const CommandLine line = ParseCommandLine({"--speed", "12"});
  EXPECT_EQ(UsageErrorText(Language::English, line),
            "lirato-speak: invalid value '12' for '--speed' (valid: 0 to 9)\n"
            "Usage: lirato-speak [OPTION]... [FILE]... (see 'lirato-speak --help')\n");
  EXPECT_EQ(UsageErrorText(Language::Chinese, line),
            "lirato-speak: 选项 “--speed” 的值 “12” 无效（可用：0 到 9）\n"
            "用法：lirato-speak [选项]... [文件]...（详见“lirato-speak --help”）\n");
}

// Only presence is checked, by substring, not where each word stands; "130" and "143" are the exit
// statuses after SIGINT and SIGTERM.
TEST(HelpText, ListsTheExitStatusesInBothLanguages) {
  for (const Language language : {Language::English, Language::Chinese}) {
    const std::string help = HelpText(language);
    for (const char* word : {"--output", "--text", "--speed", "--voice", "expressive-female", "pcm-16k", "--encoding",
                             "--token-host", "--speech-host", "--force", "--quiet", "--version", "130", "143"}) {
      EXPECT_NE(help.find(word), std::string::npos) << word;
    }
  }
}

TEST(SynthesisReason, TheWindowsReasonsInEitherLanguage) {
  SynthesisOutcome outcome;
  outcome.status = SynthesisStatus::NoToken;
  outcome.tokenFailure = TokenFailure::CertificateRefused;
  EXPECT_EQ(SynthesisReason(Language::English, outcome, false), "no access token: certificate not trusted");
  EXPECT_EQ(SynthesisReason(Language::Chinese, outcome, false), "未能取得访问令牌：证书不受信任");
  // The Chinese reason is the window's caption after its "语音生成失败：".
  EXPECT_EQ(Gbk(SynthesisReason(Language::Chinese, outcome, false)), DescribeOutcome(outcome));

  SynthesisOutcome chunks;
  chunks.status = SynthesisStatus::ChunksFailed;
  chunks.failedChunks = 2;
  chunks.totalChunks = 10;
  // The numbers are joined by ", " in English and "、" in Chinese, with the total in parentheses.
  chunks.failedChunkNumbers = {2, 5};
  EXPECT_EQ(SynthesisReason(Language::English, chunks, true), "chunks 2, 5 failed (of 10), file incomplete");
  EXPECT_EQ(SynthesisReason(Language::Chinese, chunks, true), "第2、5段失败（共10段），文件不完整");

  SynthesisOutcome file;
  file.status = SynthesisStatus::FileNotWritable;
  // ENOSPC is given the words "disk full".
  file.fileError = ENOSPC;
  EXPECT_EQ(SynthesisReason(Language::English, file, false), "file cannot be written: disk full");

  SynthesisOutcome cancelled;
  cancelled.status = SynthesisStatus::Cancelled;
  EXPECT_EQ(SynthesisReason(Language::English, cancelled, true), "cancelled");
}

// FailureLine puts the program name, the input and the reason on one line ending in a newline;
// ReadReason turns ENOENT into "cannot be read: no such file".
TEST(FailureLine, NamesTheInputAndTheReason) {
  EXPECT_EQ(FailureLine(Language::English, "a.txt", ReadReason(Language::English, ENOENT)),
            "lirato-speak: a.txt: cannot be read: no such file\n");
  // "-" is named as standard input, and a true third argument names the input "--text" whatever
  // path is passed.
  EXPECT_EQ(InputName(Language::Chinese, "-", false), "标准输入");
  EXPECT_EQ(InputName(Language::English, "a.txt", true), "--text");
  // The detected encoding appears in parentheses, after the encodings that are recognised.
  TextFileDecoding big5;
  big5.refusal = TextFileRefusal::OtherEncoding;
  big5.detected = "Big5";
  EXPECT_EQ(DecodingReason(Language::English, big5),
            "unknown encoding: not UTF-8, UTF-16, GBK or GB18030 (it looks like Big5); name it with --encoding");
}

}  // namespace
}  // namespace lirato::cli
