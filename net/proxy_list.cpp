#include "net/proxy_list.h"

#include <optional>

#include "text/case_fold.h"
#include "text/search.h"

namespace lirato {

std::string ProxyForUrl(std::string_view proxyList, bool secure) {
  const std::string wanted = secure ? "https" : "http";
  std::optional<std::string> named;
  std::optional<std::string> general;
  std::size_t pos = 0;
  // Example: "a:1;https=b:2" with secure true first keeps "a:1" as the fallback, then finds "b:2"
  // for https and returns it.
  while (pos < proxyList.size() && !named) {
    const std::size_t end = proxyList.find_first_of(" ;", pos);
    std::string_view entry = proxyList.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? proxyList.size() : end + 1;
    if (entry.empty()) continue;
    std::string scheme;
    const std::size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      // The scheme is lower-cased, so "HTTP=x" counts for http; entries named for any other scheme
      // are ignored.
      scheme = TextToLower(entry.substr(0, equals)).str();
      entry.remove_prefix(equals + 1);
    }
    if (TextStartsWith(entry, "http://", true)) entry.remove_prefix(7);
    while (!entry.empty() && entry.back() == '/') entry.remove_suffix(1);
    if (entry.empty()) continue;
    if (scheme == wanted) {
      named = std::string(entry);
    } else if (scheme.empty() && !general) {
      general = std::string(entry);
    }
  }
  if (named) return *named;
  return general.value_or(std::string{});
}

}  // namespace lirato
