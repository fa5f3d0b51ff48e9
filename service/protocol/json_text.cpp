/*
 * Builds JSON reply bodies by hand. JsonString quotes and escapes a byte string, and the two
 * error-body helpers splice such strings and a number into fixed object text.
 */
#include "service/protocol/json_text.h"

#include <cstdio>

namespace lirato::service {

std::string JsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The switch tests the plain char, which works because every case is ASCII; the range test
    // below uses the unsigned byte.
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

std::string SpeechErrorBody(int errNo, std::string_view message) {
  return "{\"err_no\":" + std::to_string(errNo) + ",\"err_msg\":" + JsonString(message) + "}";
}

std::string OAuthErrorBody(std::string_view code, std::string_view description) {
  return "{\"error\":" + JsonString(code) + ",\"error_description\":" + JsonString(description) + "}";
}

}  // namespace lirato::service
