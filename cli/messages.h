// What lirato-speak says, in English or Chinese after the locale: the help, the usage
// error, and one line per input that failed or was written. The reasons of a failed
// synthesis are the window's own (DescribeOutcome). Every text is UTF-8 and ends in "\n".
//
//   FailureLine(Language::English, "a.txt", reason) == "lirato-speak: a.txt: service unreachable\n"
#pragma once

#include <string>
#include <string_view>

#include "cli/command_line.h"
#include "speech/message_language.h"
#include "speech/synthesis_outcome.h"
#include "text/text_file_decoding.h"

namespace lirato::cli {

inline constexpr std::string_view kProgramName = "lirato-speak";

// The language of messages as POSIX picks the locale of LC_MESSAGES: LC_ALL when set and
// not empty, else LC_MESSAGES, else LANG. Chinese for a locale whose language is "zh"
// ("zh_CN.UTF-8", "zh_TW", "zh"), English otherwise; null pointers count as unset.
[[nodiscard]] Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// lirato-speak --help: the usage, every option and the exit statuses.
[[nodiscard]] std::string HelpText(Language language);
// lirato-speak --version.
[[nodiscard]] std::string VersionText();
// Two lines for a usage error: what is wrong, then the usage line with the hint to --help.
[[nodiscard]] std::string UsageErrorText(Language language, const CommandLine& line);

// How the input is named in messages: "-" is standard input, a --text is "--text".
[[nodiscard]] std::string InputName(Language language, std::string_view input, bool fromTextOption);

// "lirato-speak: NAME: REASON".
[[nodiscard]] std::string FailureLine(Language language, std::string_view name, std::string_view reason);
// The reason a failed synthesis gives, with ", file incomplete" when a file was kept.
[[nodiscard]] std::string SynthesisReason(Language language, const SynthesisOutcome& outcome, bool fileKept);
// Why the input could not be read: errno's cause ("no such file", "permission denied", ...).
[[nodiscard]] std::string ReadReason(Language language, int error);
// Why a decoded input was refused, with the hint to --encoding where it helps.
[[nodiscard]] std::string DecodingReason(Language language, const TextFileDecoding& decoding);
// The output file exists and --force was not given.
[[nodiscard]] std::string OutputExistsReason(Language language, std::string_view path);
// The output would be the input itself, or a file this run has written already.
[[nodiscard]] std::string OutputIsInputReason(Language language, std::string_view path);
[[nodiscard]] std::string OutputTakenReason(Language language, std::string_view path);
// "lirato-speak: NAME: written to PATH".
[[nodiscard]] std::string WrittenLine(Language language, std::string_view name, std::string_view path);

}  // namespace lirato::cli
