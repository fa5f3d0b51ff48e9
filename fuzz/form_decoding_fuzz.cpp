// The service's form and query decoding: percent-decoding gives back what was encoded
// (the client's own UrlEncode included), fails exactly on a "%" without two hex digits,
// fields survive a round trip through a canonical form, a body built the way the client
// builds it is accepted with the text it carries, and the token endpoint answers any
// query with one of its statuses and a well-formed body.
//
// Input: options byte, then a GBK text, a raw query and field pieces (name, value, ...)
// separated by zero bytes; the field pieces may hold any byte but zero.
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "service/protocol/form_decoding.h"
#include "service/protocol/synthesis_request.h"
#include "service/protocol/token_grant.h"
#include "service/protocol/utf8.h"
#include "text/code_page.h"
#include "text/url_encode.h"

using namespace lirato;
using namespace lirato::fuzz;
using namespace lirato::service;

namespace {

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool EscapesAreWhole(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
  }
  return true;
}

// Every byte that could be read as syntax escaped, in lower or upper case digits, the
// others as they are.
std::string Encode(std::string_view bytes, bool lowerDigits) {
  const char* digits = lowerDigits ? "0123456789abcdef" : "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '%' || c == '&' || c == '=' || c == '+' || b < 0x20 || b >= 0x7F) {
      out += '%';
      out += digits[b >> 4];
      out += digits[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void CheckPercentDecoding(std::string_view raw, bool lowerDigits) {
  const std::optional<std::string> decoded = PercentDecode(raw, PlusMeans::Plus);
  FUZZ_CHECK(decoded.has_value() == EscapesAreWhole(raw));
  FUZZ_CHECK(PercentDecode(raw, PlusMeans::Space).has_value() == decoded.has_value());
  if (decoded) {
    FUZZ_CHECK(decoded->size() <= raw.size());
    if (raw.find('%') == std::string_view::npos) FUZZ_CHECK(*decoded == raw);
  }
  FUZZ_CHECK(PercentDecode(Encode(raw, lowerDigits), PlusMeans::Space) == std::string(raw));

  // The client's encoding of a GBK text, as the service reads it.
  const Text text(raw);
  FUZZ_CHECK(PercentDecode(UrlEncode(text, false, false), PlusMeans::Space) == text.str());
  FUZZ_CHECK(PercentDecode(UrlEncode(text, true, true), PlusMeans::Space) == AnsiToUtf8(text).str());

  const std::optional<FormFields> fields = DecodeForm(raw, PlusMeans::Space);
  FUZZ_CHECK(fields.has_value() == EscapesAreWhole(raw));
  if (fields) {
    std::string canonical;
    for (const FormField& field : *fields) {
      if (!canonical.empty()) canonical += '&';
      canonical += Encode(field.name, lowerDigits) + "=" + Encode(field.value, !lowerDigits);
    }
    FUZZ_CHECK(DecodeForm(canonical, PlusMeans::Space) == fields);
  }
}

void CheckBuiltForm(FuzzInput& in, bool lowerDigits) {
  FormFields fields;
  std::string body;
  while (!in.empty()) {
    FormField field{std::string(in.Field()), std::string(in.Field())};
    if (!body.empty()) body += '&';
    body += Encode(field.name, lowerDigits) + "=" + Encode(field.value, lowerDigits);
    fields.push_back(std::move(field));
  }
  const std::optional<FormFields> decoded = DecodeForm(body, PlusMeans::Space);
  FUZZ_CHECK(decoded && *decoded == fields);
  for (const FormField& field : fields) {
    FUZZ_CHECK(CountFields(fields, field.name) >= 1);
    FUZZ_CHECK(FieldValue(fields, field.name).has_value());
  }
}

void CheckSynthesisBody(std::string_view gbk, bool tiny) {
  const Text text(gbk);
  const std::string utf8 = AnsiToUtf8(text).str();
  const std::string body = "tex=" + UrlEncode(text, false, true).str() +
                           "&lan=zh&cuid=fuzz&ctp=1&spd=5&pit=5&vol=5&per=111&aue=3&tok=T0";
  SpeechLimits limits;
  if (tiny) limits.maxTextBytes = 8;
  const auto parsed = ParseSynthesisRequest(body, limits, [](std::string_view token) { return token == "T0"; });
  if (const auto* request = std::get_if<SynthesisRequest>(&parsed)) {
    FUZZ_CHECK(request->job.text == utf8 && request->token == "T0" && request->clientIdentifier == "fuzz");
    FUZZ_CHECK(!utf8.empty() && utf8.size() <= limits.maxTextBytes);
  } else {
    const auto& error = std::get<ServiceError>(parsed);
    // The client's text is refused only when empty or too long, never for its encoding.
    FUZZ_CHECK(utf8.empty() ? error.errNo == kErrParameter : error.errNo == kErrTextTooLong);
    FUZZ_CHECK(utf8.empty() || utf8.size() > limits.maxTextBytes);
  }
}

void CheckAnyBody(std::string_view raw) {
  const auto parsed = ParseSynthesisRequest(raw, SpeechLimits{}, [](std::string_view) { return true; });
  if (const auto* request = std::get_if<SynthesisRequest>(&parsed)) {
    FUZZ_CHECK(!request->job.text.empty() && IsValidUtf8(request->job.text));
    FUZZ_CHECK(!HasZeroByte(request->job.text) && request->job.text.size() <= SpeechLimits{}.maxTextBytes);
    FUZZ_CHECK(!request->token.empty() && !request->clientIdentifier.empty());
    for (const int level : {request->job.speed, request->job.pitch, request->job.volume}) {
      FUZZ_CHECK(level >= 0 && level <= 9);
    }
  } else {
    FUZZ_CHECK(std::get<ServiceError>(parsed).httpStatus >= 400);
  }
}

void CheckTokenQuery(std::string_view query, std::string_view id, std::string_view secret) {
  static const TokenSigner store(std::string(32, 'k'), std::chrono::seconds(3600));
  const auto now = TokenSigner::Clock::now();
  const ClientCredentials credentials{std::string(id), std::string(secret)};

  const std::string target = "/oauth/2.0/token?" + std::string(query);
  const TokenReply any = GrantToken({.method = "GET", .target = target}, {credentials}, store, now);
  FUZZ_CHECK(any.httpStatus == 200 || any.httpStatus == 400 || any.httpStatus == 401 || any.httpStatus == 500);
  FUZZ_CHECK(any.body.size() >= 2 && any.body.front() == '{' && any.body.back() == '}');
  FUZZ_CHECK(IsValidUtf8(any.body));

  // The query the client sends (the credentials encoded), answered with a token.
  const std::string good = "/oauth/2.0/token?grant_type=client_credentials&client_id=" + Encode(id, false) +
                           "&client_secret=" + Encode(secret, true);
  const TokenReply granted = GrantToken({.method = "GET", .target = good}, {credentials}, store, now);
  FUZZ_CHECK(granted.httpStatus == 200);
  FUZZ_CHECK(granted.body.rfind("{\"access_token\":\"", 0) == 0);
  const TokenReply refused =
      GrantToken({.method = "GET", .target = good + "x"}, {credentials}, store, now);
  FUZZ_CHECK(refused.httpStatus == 401);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const std::string_view text = in.Field();
  const std::string_view query = in.Field();
  const bool lowerDigits = options & 0x01;

  CheckPercentDecoding(query, lowerDigits);
  CheckSynthesisBody(text, options & 0x02);
  CheckAnyBody(query);
  CheckTokenQuery(query, text, query);
  CheckBuiltForm(in, lowerDigits);
  return 0;
}
