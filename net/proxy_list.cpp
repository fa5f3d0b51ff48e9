#include "net/proxy_list.h"

#include <optional>

namespace lirato {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return lower;
}

}  // namespace

std::string ProxyForUrl(std::string_view proxyList, bool secure) {
  const std::string wanted = secure ? "https" : "http";
  std::optional<std::string> named;
  std::optional<std::string> general;
  std::size_t pos = 0;
  while (pos < proxyList.size() && !named) {
    const std::size_t end = proxyList.find_first_of(" ;", pos);
    std::string_view entry = proxyList.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? proxyList.size() : end + 1;
    if (entry.empty()) continue;
    std::string scheme;
    const std::size_t equals = entry.find('=');
    if (equals != std::string_view::npos) {
      scheme = Lower(entry.substr(0, equals));
      entry.remove_prefix(equals + 1);
    }
    if (Lower(entry.substr(0, 7)) == "http://") entry.remove_prefix(7);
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
