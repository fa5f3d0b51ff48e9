/*
 * Cuts an http or https URL with plain string searches. The scheme ends at the first "://". The
 * authority runs up to the first '/', '?' or '#', and any user part up to its last '@' is dropped.
 * The host and port are split from what remains. The rest of the URL is divided at the first '?'
 * or '#' into path and extra, and ObjectName joins those back into a request target.
 */
#include "net/crack_url.h"

#include <string_view>

#include "text/case_fold.h"

namespace lirato {

std::optional<UrlComponents> CrackUrl(const Text& url) {
  const std::string_view text = url.view();
  const std::size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) return std::nullopt;
  const Text scheme = TextToLower(text.substr(0, schemeEnd));
  UrlComponents parts;
  if (scheme == Text("https")) {
    parts.secure = true;
  } else if (scheme != Text("http")) {
    return std::nullopt;
  }

  std::string_view rest = text.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  // The last '@' is used, so in "u:p@x@host" the host part is "host".
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view portText;
  // A bracketed IPv6 host keeps the colons inside its brackets; only a colon directly after ']'
  // may start a port.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t hostEnd = authority.find(']');
    if (hostEnd == std::string_view::npos) return std::nullopt;
    host = authority.substr(0, hostEnd + 1);
    const std::string_view after = authority.substr(hostEnd + 1);
    if (!after.empty()) {
      if (after.front() != ':') return std::nullopt;
      portText = after.substr(1);
    }
  } else if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    portText = authority.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  parts.host = Text(host);

  // "host:" with nothing after the colon keeps the default port.
  parts.port = parts.secure ? 443 : 80;
  if (!portText.empty()) {
    int32_t port = 0;
    for (const char c : portText) {
      // Checking before each multiply keeps the value within int32: no more than 655359 can be
      // reached before a further digit is refused. A port such as "70000" ends the loop and is
      // caught by the range check below.
      if (c < '0' || c > '9' || port > 65535) return std::nullopt;
      port = port * 10 + (c - '0');
    }
    // Port 0 is refused even though it parses as a number.
    if (port < 1 || port > 65535) return std::nullopt;
    parts.port = port;
  }

  const std::size_t pathEnd = rest.find_first_of("?#");
  parts.path = Text(rest.substr(0, pathEnd));
  if (pathEnd != std::string_view::npos) parts.extra = Text(rest.substr(pathEnd));
  return parts;
}

Text ObjectName(const UrlComponents& parts) {
  if (parts.path.empty()) return "/";
  return parts.path + parts.extra;
}

}  // namespace lirato
