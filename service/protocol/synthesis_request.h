// The speech endpoint's form: decoding and checking every field of a /text2audio body.
//
//   auto parsed = ParseSynthesisRequest(body, limits, [&](auto tok) { return signer.IsValid(tok, now); });
//   if (auto* error = std::get_if<ServiceError>(&parsed)) reply(*error);
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "service/protocol/audio_format.h"
#include "service/protocol/service_error.h"
#include "service/protocol/voices.h"

namespace lirato::service {

// What a synthesis worker needs: the UTF-8 text and the checked settings.
struct SpeechTask {
  std::string text;
  Voice voice = Voice::Default;
  int speed = 5;
  int pitch = 5;
  int volume = 5;
  AudioFormat format = AudioFormat::Mp3;
  friend bool operator==(const SpeechTask&, const SpeechTask&) = default;
};

struct SynthesisRequest {
  SpeechTask job;
  std::string token;
  std::string clientIdentifier;  // cuid
};

struct SpeechLimits {
  std::size_t maxTextBytes = 16 * 1024;  // of the decoded UTF-8 text
};

using TokenCheck = std::function<bool(std::string_view token)>;

// The request in body, or the error to answer. Fields may come in any order; unknown
// fields are ignored; a field given twice is an error. tex, tok, lan ("zh"), ctp ("1")
// and a non-empty cuid are required; spd, pit, vol (one digit 0..9), per and aue take
// 5, 5, 5, "111" and "3" when absent but must be valid when given. The token is checked
// (isTokenValid) once the form decodes, before the other fields.
[[nodiscard]] std::variant<SynthesisRequest, ServiceError> ParseSynthesisRequest(
    std::string_view body, const SpeechLimits& limits, const TokenCheck& isTokenValid);

}  // namespace lirato::service
