/*
 * Turns a /text2audio form body into a SynthesisRequest or the first ServiceError found. Checks
 * run in a fixed order: decoding with "+" as space, duplicate known fields, the token, tex, lan,
 * ctp, cuid, the three levels, per and aue. Each request is therefore answered with the error of
 * the earliest failing check.
 */
#include "service/protocol/synthesis_request.h"

#include <optional>

#include "service/protocol/form_decoding.h"
#include "service/protocol/utf8.h"

namespace lirato::service {
namespace {

// Only these names are checked for repeats; unknown fields may repeat freely.
constexpr std::string_view kKnownFields[] = {"tex", "lan", "cuid", "ctp", "spd",
                                             "pit", "vol", "per", "aue", "tok"};

std::optional<int> SingleDigit(const std::string& value) {
  if (value.size() != 1 || value[0] < '0' || value[0] > '9') return std::nullopt;
  return value[0] - '0';
}

// Reads an optional 0..9 field into *level; false when given and not one digit.
bool ReadLevel(const FormFields& fields, std::string_view name, int* level) {
  const auto value = FieldValue(fields, name);
  // An absent field keeps the default already in *level, while a given "10" or "" fails.
  if (!value) return true;
  const auto digit = SingleDigit(*value);
  if (!digit) return false;
  *level = *digit;
  return true;
}

}  // namespace

std::variant<SynthesisRequest, ServiceError> ParseSynthesisRequest(
    std::string_view body, const SpeechLimits& limits, const TokenCheck& isTokenValid) {
  const auto fields = DecodeForm(body, PlusMeans::Space);
  if (!fields) return ParameterError("百分号编码无效");
  for (const auto name : kKnownFields) {
    if (CountFields(*fields, name) > 1) return ParameterError(std::string(name) + " 重复");
  }

  SynthesisRequest request;
  request.token = FieldValue(*fields, "tok").value_or("");
  // An empty tok is refused without calling isTokenValid. A request with a bad token gets 401
  // whatever is wrong with its later fields.
  if (request.token.empty() || !isTokenValid(request.token)) return TokenError();

  const auto text = FieldValue(*fields, "tex");
  if (!text || text->empty()) return ParameterError("tex 为空");
  if (!IsValidUtf8(*text)) return ParameterError("tex 不是有效的 UTF-8");
  // Percent decoding lets "%00" put a zero byte into tex, and such text is refused here.
  if (text->find('\0') != std::string::npos) return ParameterError("tex 含有空字符");
  if (text->size() > limits.maxTextBytes) return TextTooLongError();
  request.job.text = *text;

  // An absent lan compares as nullopt, unequal to "zh", so it fails like a wrong value; the same
  // holds for ctp.
  if (FieldValue(*fields, "lan") != "zh") return ParameterError("lan 应为 zh");
  if (FieldValue(*fields, "ctp") != "1") return ParameterError("ctp 应为 1");
  request.clientIdentifier = FieldValue(*fields, "cuid").value_or("");
  if (request.clientIdentifier.empty()) return ParameterError("cuid 为空");

  if (!ReadLevel(*fields, "spd", &request.job.speed)) return ParameterError("spd 应为 0 到 9");
  if (!ReadLevel(*fields, "pit", &request.job.pitch)) return ParameterError("pit 应为 0 到 9");
  if (!ReadLevel(*fields, "vol", &request.job.volume)) return ParameterError("vol 应为 0 到 9");

  // Absent per and aue pass their defaults as text through the same mapping as given values.
  const auto voice = VoiceForPer(FieldValue(*fields, "per").value_or("111"));
  if (!voice) return ParameterError("per 应为 0、1、3、4 或 111");
  request.job.voice = *voice;

  const auto format = AudioFormatForAue(FieldValue(*fields, "aue").value_or("3"));
  if (!format) return ParameterError("aue 应为 3 到 6");
  request.job.format = *format;
  return request;
}

}  // namespace lirato::service
