// How a reply of the speech endpoint is read. It is audio only when its status is 2xx,
// its Content-Type is not a JSON or text type and its body is whole (not empty, not
// shorter than its Content-Length); a blank header block means the endpoint was never reached.
// An empty body on such a reply is an answer of its own (the service was reached and said
// nothing) when its head shows it complete: Content-Length 0, status 204, or neither a
// length nor chunked coding; an empty chunked body may have broken off and is no answer.
//
//   SpeechReply r = ClassifySpeechReply("HTTP/1.1 200 OK\r\nContent-Type: audio/mp3", body);
//   r.kind == SpeechReplyKind::Audio
#pragma once

#include <string_view>

#include "text/bytes.h"
#include "text/text.h"

namespace lirato {

enum class SpeechReplyKind {
  Audio,
  NoAnswer,  // not reached, or a 2xx audio reply whose body was cut short or may have been
  Empty,     // a 2xx reply that would be audio, whose body is complete and empty
  Refused,   // an answer that is not audio: an error status, or a JSON or text body
};

struct SpeechReply {
  SpeechReplyKind kind = SpeechReplyKind::NoAnswer;
  Text serviceMessage;  // GBK; the refusal's "err_msg", empty when it has none
};

// rawHeaders: the response header block, status line first, CR LF separated (the last
// status line counts when interim responses precede it), ending in its empty line; a block
// without that line was cut short, and is audio only when a kept line names its type.
// Blank or empty: not reached.
[[nodiscard]] SpeechReply ClassifySpeechReply(std::string_view rawHeaders, const Bytes& body);

// The string value of the first "err_msg" member of a UTF-8 JSON body, as GBK; empty when
// there is none. Escapes inside the value are not decoded.
[[nodiscard]] Text ServiceErrorMessage(const Bytes& body);

}  // namespace lirato
