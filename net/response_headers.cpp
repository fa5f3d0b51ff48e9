/*
 * Reads three fields from a raw response header block: the status text, the cookies set by
 * Set-Cookie lines, and the last Location value. The cookies and the location are found by
 * splitting the block at CR LF and looking at each line on its own.
 */
#include "net/response_headers.h"

#include "text/search.h"
#include "text/slice.h"
#include "text/spaces.h"
#include "text/split.h"

namespace lirato {

Text StatusTextOf(const Text& headerBlock) {
  constexpr int32_t kStatusStart = 10;
  // The status text runs from a fixed position to the first CR LF at or after it. With no CR LF
  // there, the result is empty.
  const int32_t end = TextFind(headerBlock, "\r\n", kStatusStart);
  if (end == -1) return {};
  return TextMid(headerBlock, kStatusStart, end - kStatusStart);
}

Text CollectSetCookies(const Text& headerBlock) {
  Text cookies;
  for (const Text& line : TextSplit(headerBlock, "\r\n")) {
    // Only lines whose name is exactly "Set-Cookie" count, and the case must match.
    if (TextLeftOf(line, ": ") != Text("Set-Cookie")) continue;
    // Only the part before the first ';' is kept. For example, "Set-Cookie: a=1; Path=/" gives
    // "a=1"; values that are blank after trimming are skipped.
    const Text cookie = TextFind(line, ";") != -1 ? TextBetween(line, "Set-Cookie:", ";")
                                                  : TextReplace(line, "Set-Cookie:", "", true);
    const Text trimmed = TextTrim(cookie);
    if (trimmed.empty()) continue;
    if (!cookies.empty()) cookies += "; ";
    cookies += trimmed;
  }
  return cookies;
}

std::optional<Text> LastLocation(const Text& headerBlock) {
  constexpr int32_t kPrefixLength = 10;  // "Location: "
  std::optional<Text> location;
  for (const Text& line : TextSplit(headerBlock, "\r\n")) {
    // The prefix is compared ignoring case, and each later match replaces the earlier one, so the
    // last Location wins. A bare "Location: " line gives an empty value, not nullopt.
    if (TextEqualsIgnoreCase(TextLeft(line, kPrefixLength), "Location: ")) {
      location = TextRight(line, line.length() - kPrefixLength);
    }
  }
  return location;
}

}  // namespace lirato
