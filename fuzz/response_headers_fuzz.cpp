// Reading a response header block: the status text, the Set-Cookie collection and the
// last Location, against their rules written out step by step; a well-formed block built
// from the input gives back the status and the cookies it was built with. The routines
// make a server's raw block well-formed GBK first: then stepping through it never pairs a
// byte with a CR or LF, so its lines are exactly the CR LF pieces of its bytes.
//
// Input: options byte, then a header block, a reason phrase and cookie pieces (name,
// value, name, value ...) separated by zero bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/reference_text.h"
#include "net/cookies.h"
#include "net/response_headers.h"
#include "text/code_page.h"
#include "text/spaces.h"

using namespace lirato;
using namespace lirato::fuzz;

namespace {

std::string StatusTextByRule(std::string_view block) {
  const int32_t end = ref::Find(block, "\r\n", 10);
  return end == -1 ? std::string() : ref::Mid(block, 10, end - 10);
}

std::string SetCookiesByRule(std::string_view block) {
  std::string cookies;
  for (const std::string& line : ref::Split(block, "\r\n")) {
    if (ref::LeftOf(line, ": ") != "Set-Cookie") continue;
    const std::string cookie = ref::Find(line, ";") != -1 ? ref::Between(line, "Set-Cookie:", ";")
                                                          : ref::Replace(line, "Set-Cookie:", "", true);
    const Text trimmed = TextTrim(cookie);  // the text layer's own trim, checked elsewhere
    if (trimmed.empty()) continue;
    if (!cookies.empty()) cookies += "; ";
    cookies += trimmed.view();
  }
  return cookies;
}

std::optional<std::string> LastLocationByRule(std::string_view block) {
  std::optional<std::string> location;
  for (const std::string& line : ref::Split(block, "\r\n")) {
    if (ref::EqualsIgnoreCase(ref::Left(line, 10), "Location: ")) {
      location = ref::Right(line, static_cast<int64_t>(line.size()) - 10);
    }
  }
  return location;
}

// Bytes that cannot stand in a header line or a cookie: CR, LF, ';', and a lone lead
// byte at the end (it would swallow the CR after it).
std::string Clean(std::string_view piece, bool keepSemicolon) {
  std::string out;
  for (const char c : piece) {
    if (c != '\r' && c != '\n' && (keepSemicolon || c != ';')) out += c;
  }
  if (ref::EndsInLoneLead(out)) out.pop_back();
  return out;
}

void CheckAgainstRules(const Text& block) {
  const Text status = StatusTextOf(block);
  FUZZ_CHECK(status.view() == StatusTextByRule(block.view()));
  FUZZ_CHECK(ref::Find(status.view(), "\r\n") == -1);

  const Text cookies = CollectSetCookies(block);
  FUZZ_CHECK(!HasZeroByte(cookies.view()));
  FUZZ_CHECK(cookies.view() == SetCookiesByRule(block.view()));

  const std::optional<Text> location = LastLocation(block);
  const std::optional<std::string> expected = LastLocationByRule(block.view());
  FUZZ_CHECK(location.has_value() == expected.has_value());
  if (location) FUZZ_CHECK(location->view() == *expected);

  // What the request routine does next: merge with the cookies it sent.
  Text sent("a=1; b=2");
  Text received = cookies;
  const Text merged = MergeCookies(&sent, &received);
  FUZZ_CHECK(!HasZeroByte(merged.view()));
}

void CheckBuiltBlock(std::string_view reasonIn, FuzzInput& in, uint8_t options) {
  const std::string reason = Clean(reasonIn, true);
  const std::string code = std::to_string(100 + options % 500);
  std::string block = "HTTP/1.1 " + code + " " + reason + "\r\n";
  std::string expectedCookies;
  while (!in.empty()) {
    // '=' in a name would move the split; the marker itself would be cut out.
    std::string name = Clean(in.Field(), false);
    std::erase(name, '=');
    name = TextTrim(name).str();
    const std::string value = TextTrim(Clean(in.Field(), false)).str();
    if (name.empty() || ref::Find(name + value, "Set-Cookie:", 1, true) != -1) continue;
    if (ref::EndsInLoneLead(name) || ref::EndsInLoneLead(value)) continue;
    const std::string cookie = name + "=" + value;
    block += "Set-Cookie: " + cookie + ((options & 0x01) ? "; Path=/; HttpOnly" : "") + "\r\n";
    block += "X-Other: " + cookie + "\r\n";
    if (!expectedCookies.empty()) expectedCookies += "; ";
    expectedCookies += cookie;
  }
  block += "Location: /first\r\nlocation: /second\r\n\r\n";

  FUZZ_CHECK(StatusTextOf(block).view() == code + " " + reason);
  FUZZ_CHECK(CollectSetCookies(block).view() == expectedCookies);
  FUZZ_CHECK(LastLocation(block) == std::optional<Text>("/second"));
  CheckAgainstRules(Text(block));
}

// The CR LF pieces of the bytes, byte by byte.
std::vector<std::string> BytePieces(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n", at)) {
    pieces.emplace_back(text.substr(at, end - at));
    at = end + 2;
  }
  if (at < text.size()) pieces.emplace_back(text.substr(at));
  return pieces;
}

void CheckWellFormed(std::string_view raw) {
  const Text block = WellFormedAnsi(raw);
  FUZZ_CHECK(WellFormedAnsi(block.view()) == block);
  FUZZ_CHECK(!ref::EndsInLoneLead(block.view()));
  for (std::size_t at = 0; at < block.size(); at = ref::Step(block.view(), at)) {
    if (ref::IsLead(block.view()[at])) FUZZ_CHECK(static_cast<unsigned char>(block.view()[at + 1]) >= 0x40);
  }
  FUZZ_CHECK(ref::Split(block.view(), "\r\n") == BytePieces(block.view()));
  CheckAgainstRules(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const uint8_t options = in.Byte();
  const Text block(in.Field());
  const std::string_view reason = in.Field();

  CheckAgainstRules(block);
  CheckWellFormed(block.view());
  CheckBuiltBlock(reason, in, options);
  return 0;
}
