/*
 * Pins down how ClassifySpeechReply sorts a reply's raw header text and body into Audio, Refused,
 * Empty or NoAnswer, and how ServiceErrorMessage pulls err_msg out of a JSON body. Each table row
 * runs under SCOPED_TRACE with its name, so a failing row is named in the output. The header
 * argument is the whole header text as received, which can hold several response blocks, and the
 * body goes in through Bytes. A refusal also carries the service's message converted from the
 * UTF-8 body, while Audio and NoAnswer carry none.
 */
#include "speech/speech_reply.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace lirato {
namespace {

TEST(SpeechReply, AudioOnlyWith2xxAWholeBodyAndNoJsonOrTextType) {
  struct Case {
    const char* name;
    std::string headers;
    std::string body;
    SpeechReplyKind expected;
  };
  // The rows fall into four groups. A final 2xx with a body and no JSON or text type is Audio,
  // whatever the audio subtype, header case or spacing. A final 3xx, any 4xx or 5xx, an unreadable
  // status line, or a JSON or text type is Refused. A complete 2xx or 204 with no body bytes is
  // Empty. A body that may have been broken off (empty chunked, 5 of 10 declared bytes), or no
  // header block at all, is NoAnswer. Interim 100 and followed 302 blocks before the last one are
  // ignored, and a block without its closing blank line is Audio only when it already named an
  // audio type.
  const std::vector<Case> cases = {
      {"mp3", "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 4", "ID3x", SpeechReplyKind::Audio},
      {"pcm", "HTTP/1.1 200 OK\r\nContent-Type: audio/basic;codec=pcm;rate=16000", "\x01\x02", SpeechReplyKind::Audio},
      {"registered mp3 type", "HTTP/1.1 200 OK\r\nContent-Type: audio/mpeg\r\nTransfer-Encoding: chunked\r\n\r\n",
       "\xFF\xF3", SpeechReplyKind::Audio},
      {"16 kHz linear PCM", "HTTP/1.1 200 OK\r\nContent-Type: audio/L16;rate=16000\r\n\r\n", "\x01\x02",
       SpeechReplyKind::Audio},
      {"8 kHz linear PCM", "HTTP/1.1 200 OK\r\nContent-Type: audio/L16;rate=8000\r\n\r\n", "\x01\x02",
       SpeechReplyKind::Audio},
      {"wav, name in lower case", "HTTP/1.1 200 OK\r\ncontent-type: audio/wav\r\n", "RIFF", SpeechReplyKind::Audio},
      {"other 2xx", "HTTP/1.1 206 Partial Content\r\nContent-Type: audio/mp3", "x", SpeechReplyKind::Audio},
      {"no Content-Type", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", "ab", SpeechReplyKind::Audio},
      {"block cut short before any Content-Type", "HTTP/1.1 200 OK\r\nX-Padding: p\r\n", "{}",
       SpeechReplyKind::Refused},
      {"block cut short after an audio type", "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nX-Padding: p\r\n",
       "ID3", SpeechReplyKind::Audio},
      {"interim 100 before the reply", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Type: audio/mp3", "x",
       SpeechReplyKind::Audio},
      {"redirect before the reply", "HTTP/1.1 302 Found\r\nContent-Type: text/html\r\n\r\nHTTP/1.1 200 OK\r\n"
       "Content-Type: audio/mp3", "x", SpeechReplyKind::Audio},
      {"JSON error object", "HTTP/1.1 502 Bad Gateway\r\nContent-Type: application/json; charset=utf-8", "{}",
       SpeechReplyKind::Refused},
      {"JSON with 200", "HTTP/1.1 200 OK\r\nContent-Type: application/json", "{}", SpeechReplyKind::Refused},
      {"JSON type in capitals", "HTTP/1.1 200 OK\r\nCONTENT-TYPE:  Application/JSON ;charset=utf-8", "{}",
       SpeechReplyKind::Refused},
      {"problem+json", "HTTP/1.1 200 OK\r\nContent-Type: application/problem+json", "{}", SpeechReplyKind::Refused},
      {"text/plain", "HTTP/1.1 200 OK\r\nContent-Type: text/plain", "error", SpeechReplyKind::Refused},
      {"text/html", "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=gbk", "<html>", SpeechReplyKind::Refused},
      {"audio type with error status", "HTTP/1.1 500 Internal Server Error\r\nContent-Type: audio/mp3", "ID3",
       SpeechReplyKind::Refused},
      {"error status with an empty body", "HTTP/1.1 404 Not Found", "", SpeechReplyKind::Refused},
      // A final 3xx is a redirect the transport did not follow: never audio, whatever it carries.
      {"300 with an audio type", "HTTP/1.1 300 Multiple Choices\r\nContent-Type: audio/mp3\r\n\r\n", "ID3",
       SpeechReplyKind::Refused},
      {"304 without a body", "HTTP/1.1 304 Not Modified\r\n\r\n", "", SpeechReplyKind::Refused},
      {"302 without a Location", "HTTP/1.1 302 Found\r\nContent-Type: audio/mp3\r\nContent-Length: 3\r\n\r\n",
       "ID3", SpeechReplyKind::Refused},
      {"307 with an unusable Location", "HTTP/1.1 307 Temporary Redirect\r\nLocation: ::\r\n\r\n", "ID3",
       SpeechReplyKind::Refused},
      {"399", "HTTP/1.1 399 Whatever\r\nContent-Type: audio/mp3\r\n\r\n", "ID3", SpeechReplyKind::Refused},
      {"unreadable status line", "garbage\r\nContent-Type: audio/mp3", "ID3", SpeechReplyKind::Refused},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 0", "", SpeechReplyKind::Empty},
      {"empty body, no length", "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\n\r\n", "", SpeechReplyKind::Empty},
      {"204 without a type", "HTTP/1.1 204 No Content\r\n\r\n", "", SpeechReplyKind::Empty},
      {"empty chunked body: maybe broken off",
       "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nTransfer-Encoding: chunked\r\n\r\n", "",
       SpeechReplyKind::NoAnswer},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Type: audio/mp3\r\nContent-Length: 10", "12345",
       SpeechReplyKind::NoAnswer},
      {"no header block", "", "", SpeechReplyKind::NoAnswer},
      {"blank header buffer", std::string(5000, ' '), "", SpeechReplyKind::NoAnswer},
  };
  // Only the kind is checked here; the message a reply carries is covered by the tests below.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifySpeechReply(c.headers, Bytes(c.body)).kind, c.expected);
  }
}

TEST(SpeechReply, ARefusalCarriesTheServiceMessageInGbk) {
  const std::string body = "{\"err_no\":502,\"err_msg\":\"\xE4\xBB\xA4\xE7\x89\x8C\xE6\x97\xA0\xE6\x95\x88\"}";  // 令牌无效
  // The body is UTF-8 and the header says so, yet the expected serviceMessage is the same text
  // re-encoded, so its bytes differ from those in the body.
  const SpeechReply reply =
      ClassifySpeechReply("HTTP/1.1 502 Bad Gateway\r\nContent-Type: application/json; charset=utf-8", Bytes(body));
  EXPECT_EQ(reply.kind, SpeechReplyKind::Refused);
  EXPECT_EQ(reply.serviceMessage, Text("\xC1\xEE\xC5\xC6\xCE\xDE\xD0\xA7"));
}

TEST(SpeechReply, ServiceErrorMessage) {
  struct Case {
    const char* name;
    std::string body;
    Text expected;
  };
  // The scan has to step through UTF-8 byte by byte, because the first row's nine-byte value ends
  // on an odd offset. The first err_msg member wins over later duplicates. An unterminated value,
  // a missing member or non-JSON input each give an empty Text, never a partial one.
  const std::vector<Case> cases = {
      // Three UTF-8 characters: nine bytes, which a GBK-paired scan would misalign.
      {"odd number of UTF-8 bytes", "{\"err_msg\":\"\xE6\x96\x87\xE6\x9C\xAC\xE9\x95\xBF\"}", Gbk("文本长")},
      {"ASCII", R"({"err_no":3,"err_msg":"bad aue"})", "bad aue"},
      {"first of two", R"({"err_msg":"one","err_msg":"two"})", "one"},
      {"empty value", R"({"err_msg":""})", ""},
      {"no closing quote", R"({"err_msg":"cut)", ""},
      {"no member", R"({"err_no":502})", ""},
      {"not JSON", "<html>oops</html>", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServiceErrorMessage(Bytes(c.body)), c.expected);
  }
}

TEST(SpeechReply, AudioAndNoAnswerCarryNoMessage) {
  const std::string body = R"({"err_msg":"x"})";
  // The body holds an err_msg, yet an Audio reply and a reply with no header block both leave
  // serviceMessage empty: only a refusal takes its message from the body.
  EXPECT_EQ(ClassifySpeechReply("HTTP/1.1 200 OK\r\nContent-Type: audio/mp3", Bytes(body)).serviceMessage, Text());
  EXPECT_EQ(ClassifySpeechReply("", Bytes(body)).serviceMessage, Text());
}

}  // namespace
}  // namespace lirato
