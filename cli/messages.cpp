/*
 * Builds every message lirato-speak prints. Each function picks its Chinese or English wording
 * through Say and quotes names through Quoted. LanguageOfLocale chooses the language once from the
 * environment; every other function takes it as a parameter. UsageErrorText turns a CommandLine's
 * problem into text through ProblemText. The per-input functions give the reasons that FailureLine
 * puts after the program name and the input's name.
 */
#include "cli/messages.h"

#include <cerrno>
#include <cstring>

#include "text/code_page.h"

namespace lirato::cli {
namespace {

// Reads locale[2] only after the first two bytes have matched 'z' and 'h', so a shorter string
// ends the test at its terminator. "zh_CN.UTF-8", "zh" and "zh@..." match; "zhx" and "C" do not.
[[nodiscard]] bool IsChinese(const char* locale) {
  return locale != nullptr && locale[0] == 'z' && locale[1] == 'h' && (locale[2] == '\0' || locale[2] == '_' ||
                                                                        locale[2] == '.' || locale[2] == '@');
}

[[nodiscard]] std::string Say(Language language, std::string_view chinese, std::string_view english) {
  return std::string(language == Language::Chinese ? chinese : english);
}

// Chinese wraps the word in curly double quotes and English in apostrophes, as in "'--speed'".
[[nodiscard]] std::string Quoted(Language language, std::string_view word) {
  return language == Language::Chinese ? "“" + std::string(word) + "”" : "'" + std::string(word) + "'";
}

[[nodiscard]] std::string ProblemText(Language language, const CommandLine& line) {
  const std::string option = Quoted(language, line.option);
  switch (line.problem) {
    case UsageProblem::None:
      return {};
    case UsageProblem::UnknownOption:
      return Say(language, "无法识别的选项 ", "unrecognized option ") + option;
    case UsageProblem::MissingValue:
      return Say(language, "选项 ", "option ") + option + Say(language, " 需要一个值", " requires a value");
    case UsageProblem::UnwantedValue:
      return Say(language, "选项 ", "option ") + option + Say(language, " 不带值", " takes no value");
    case UsageProblem::BadValue: {
      std::string allowed;
      // The list is chosen by the option as written. Among the short options, only "-o" can be
      // refused (when its value is empty), and it falls to the non-empty wording along with the
      // host and encoding options. For "--speed=12" the English text is "invalid value '12' for
      // '--speed' (valid: 0 to 9)".
      if (line.option == "--speed" || line.option == "--pitch" || line.option == "--volume") {
        allowed = Say(language, "0 到 9", "0 to 9");
      } else if (line.option == "--voice") {
        // These names are the ones VoiceNamed accepts, and the next branch lists the ones
        // FormatNamed accepts.
        allowed = "default, standard-male, standard-female, expressive-male, expressive-female";
      } else if (line.option == "--format") {
        allowed = "mp3, pcm-16k, pcm-8k, wav";
      } else {
        allowed = Say(language, "非空的值", "a value that is not empty");
      }
      const std::string value = Quoted(language, line.value);
      if (language == Language::Chinese) return "选项 " + option + " 的值 " + value + " 无效（可用：" + allowed + "）";
      return "invalid value " + value + " for " + option + " (valid: " + allowed + ")";
    }
    case UsageProblem::TextAndFiles:
      return Say(language, "--text 不能与文件一起使用", "--text cannot be given with files");
    case UsageProblem::StandardOutputTwice:
      return Say(language, "“-o -”只能用于一个输入", "'-o -' takes one input only");
  }
  // Reached only by a value outside the enum, since every case returns.
  return {};
}

}  // namespace

// The first variable that is set and not empty decides, even when it is not Chinese: LC_ALL="C"
// with LANG="zh_CN.UTF-8" gives English.
Language LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* locale : {lcAll, lcMessages, lang}) {
    if (locale != nullptr && locale[0] != '\0') return IsChinese(locale) ? Language::Chinese : Language::English;
  }
  return Language::English;
}

std::string HelpText(Language language) {
  if (language == Language::Chinese) {
    return R"(用法：lirato-speak [选项]... [文件]...
把中文文本文件转成语音文件，使用与 Lirato 窗口相同的语音服务和设置。
没有文件也没有 --text 时读取标准输入。

  -o, --output 路径      输出文件（一个输入）或文件夹（多个输入；不存在时创建）；
                         默认：每个输入旁边，同名，扩展名随格式；“-”写到标准输出；
                         --text 或标准输入且无 -o：当前文件夹中带时间的文件名
  -t, --text 文本        朗读“文本”而不是文件
      --speed N          语速 0-9，默认 5
      --pitch N          音调 0-9，默认 5
      --volume N         音量 0-9，默认 5
      --voice 名称       default（默认）| standard-male（标准男）| standard-female（标准女）|
                         expressive-male（情感男）| expressive-female（情感女）
      --format 名称      mp3（默认）| pcm-16k | pcm-8k | wav
      --encoding 名称    输入的编码；默认自动识别 UTF-8、UTF-16（带 BOM）、GBK、GB18030
      --token-host 主机  令牌服务的主机[:端口]（HTTPS）
      --speech-host 主机 语音服务的主机[:端口]（HTTP）
      --force            覆盖已存在的输出文件
  -q, --quiet            不显示进度和写入的文件
      --help             显示本帮助并退出
      --version          显示版本并退出

退出状态：0 全部成功；1 有输入失败（其余照常处理）；2 用法错误；
130 / 143 被 SIGINT / SIGTERM 停止（已写入的完整段保留）。
)";
  }
  // The options and names listed here have to match kOptions, VoiceNamed and FormatNamed. The exit
  // statuses 130 and 143 are 128 plus the signal numbers of SIGINT and SIGTERM, as returned by Run
  // in main.
  return R"(Usage: lirato-speak [OPTION]... [FILE]...
Turn Chinese text files into audio files, with the speech service and the settings of
the Lirato window. With no FILE and no --text, read standard input.

  -o, --output PATH      output file (one input) or folder (several inputs; made when
                         missing); default: beside each input, same name with the
                         format's extension; '-' writes to standard output; --text or
                         standard input without -o: a time-stamped file in the current folder
  -t, --text TEXT        speak TEXT instead of files
      --speed N          speed 0-9, default 5
      --pitch N          pitch 0-9, default 5
      --volume N         volume 0-9, default 5
      --voice NAME       default | standard-male | standard-female | expressive-male |
                         expressive-female
      --format NAME      mp3 (default) | pcm-16k | pcm-8k | wav
      --encoding NAME    the input's encoding; default: detected among UTF-8, UTF-16
                         (with BOM), GBK and GB18030
      --token-host HOST  the token endpoint's host[:port] (HTTPS)
      --speech-host HOST the speech endpoint's host[:port] (HTTP)
      --force            overwrite an existing output file
  -q, --quiet            show neither progress nor the files written
      --help             display this help and exit
      --version          output version information and exit

Exit status: 0 if all went well; 1 if any input failed (the others still run);
2 for bad usage; 130 or 143 when stopped by SIGINT or SIGTERM (whole chunks written stay).
)";
}

// LIRATO_VERSION is joined to the literal before it at compile time, so it must expand to a string
// literal.
std::string VersionText() { return std::string(kProgramName) + " (Lirato) " LIRATO_VERSION "\n"; }

std::string UsageErrorText(Language language, const CommandLine& line) {
  return std::string(kProgramName) + ": " + ProblemText(language, line) + "\n" +
         Say(language, "用法：lirato-speak [选项]... [文件]...（详见“lirato-speak --help”）\n",
             "Usage: lirato-speak [OPTION]... [FILE]... (see 'lirato-speak --help')\n");
}

// A --text input has no path, so fromTextOption is checked first and the input argument is then
// ignored.
std::string InputName(Language language, std::string_view input, bool fromTextOption) {
  if (fromTextOption) return "--text";
  if (input == "-") return Say(language, "标准输入", "standard input");
  return std::string(input);
}

std::string FailureLine(Language, std::string_view name, std::string_view reason) {
  return std::string(kProgramName) + ": " + std::string(name) + ": " + std::string(reason) + "\n";
}

// DescribeOutcome's text goes through AnsiToUtf8 so that it is UTF-8 like the other messages. A
// Cancelled outcome gets no ", file incomplete" even when a file was kept, matching the help's
// note that whole chunks already written stay.
std::string SynthesisReason(Language language, const SynthesisOutcome& outcome, bool fileKept) {
  std::string reason = AnsiToUtf8(DescribeOutcome(outcome, language)).str();
  if (fileKept && outcome.status != SynthesisStatus::Cancelled) {
    reason += Say(language, "，文件不完整", ", file incomplete");
  }
  return reason;
}

// EACCES and EPERM share one wording. Any other errno falls back to the C library's strerror text
// after the translated prefix.
std::string ReadReason(Language language, int error) {
  switch (error) {
    case ENOENT:
      return Say(language, "无法读取：文件不存在", "cannot be read: no such file");
    case EACCES:
    case EPERM:
      return Say(language, "无法读取：没有读取权限", "cannot be read: permission denied");
    case EISDIR:
      return Say(language, "无法读取：这是文件夹", "cannot be read: a folder");
    default:
      return Say(language, "无法读取：", "cannot be read: ") + std::strerror(error);
  }
}

// None gives an empty reason. For OtherEncoding with a guess, the English text reads "unknown
// encoding: not UTF-8, UTF-16, GBK or GB18030 (it looks like X); name it with --encoding"; without
// a guess, the parenthesis is left out.
std::string DecodingReason(Language language, const TextFileDecoding& decoding) {
  switch (decoding.refusal) {
    case TextFileRefusal::None:
      return {};
    case TextFileRefusal::NotText:
      return Say(language, "不是文本文件（含有控制字符）", "not a text file (it holds control characters)");
    case TextFileRefusal::OtherEncoding: {
      std::string reason = Say(language, "编码无法识别：不是 UTF-8、UTF-16、GBK 或 GB18030",
                               "unknown encoding: not UTF-8, UTF-16, GBK or GB18030");
      if (!decoding.detected.empty()) reason += Say(language, "（像是 ", " (it looks like ") + decoding.detected + Say(language, "）", ")");
      return reason + Say(language, "；可用 --encoding 指定", "; name it with --encoding");
    }
    case TextFileRefusal::InvalidBytes:
      // English ends with the encoding name, as in "holds bytes that are not GBK", so its closing
      // part is empty; Chinese needs closing words after the name.
      return Say(language, "含有不属于 ", "holds bytes that are not ") + decoding.encoding +
             Say(language, " 的字节", "");
    case TextFileRefusal::UnknownEncoding:
      return Say(language, "未知的编码 ", "unknown encoding ") + Quoted(language, decoding.encoding);
  }
  return {};
}

std::string OutputExistsReason(Language language, std::string_view path) {
  return Quoted(language, path) + Say(language, " 已存在（用 --force 覆盖）", " exists (use --force to overwrite it)");
}

std::string OutputIsInputReason(Language language, std::string_view path) {
  return Say(language, "输出文件 ", "the output ") + Quoted(language, path) +
         Say(language, " 就是输入文件本身", " is the input itself");
}

std::string OutputTakenReason(Language language, std::string_view path) {
  return Quoted(language, path) + Say(language, " 已由本次运行的另一个输入写入", " was written by another input of this run");
}

// Chinese puts a full-width colon before the path, and English puts ": written to".
std::string WrittenLine(Language language, std::string_view name, std::string_view path) {
  return std::string(kProgramName) + ": " + std::string(name) + Say(language, "：已写入 ", ": written to ") +
         std::string(path) + "\n";
}

}  // namespace lirato::cli
