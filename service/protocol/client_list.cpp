/*
 * Parses the client list text line by line into id and secret pairs, and loads it from a private
 * file. ParseClientList splits each line with Words and skips blank and comment lines. It stops at
 * the first bad line and returns a message naming its number. LoadClientList reads the file
 * through ReadPrivateFile and puts the path in front of any parse message.
 */
#include "service/protocol/client_list.h"

#include <algorithm>

#include "service/protocol/private_file.h"

namespace lirato::service {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsVisible(char c) { return c >= 0x21 && c <= 0x7E; }

// Splits on spaces and tabs only, and runs of blanks give no empty words.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    std::size_t end = at;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end > at) words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

}  // namespace

std::variant<ClientList, std::string> ParseClientList(std::string_view text) {
  ClientList clients;
  int number = 0;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    // The last line needs no newline: text becomes empty after it and the loop ends.
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    // Counted before any skip, so blank and comment lines still move the number that errors
    // report.
    ++number;
    // Drops the "\r" of a CRLF ending; otherwise it would stay on the secret and fail the
    // visible-ASCII check.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const auto words = Words(line);
    // Words are never empty, so front() is valid. "#" marks a comment only as the first character
    // of the line's first word.
    if (words.empty() || words.front().front() == '#') continue;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (words.size() != 2) return where + "expected a client id and its secret";
    for (const auto word : words) {
      if (!std::all_of(word.begin(), word.end(), IsVisible)) {
        return where + "ids and secrets are visible ASCII characters";
      }
    }
    if (words[1].size() < kMinClientSecretLength) {
      return where + "the secret of " + std::string(words[0]) + " is shorter than " +
             std::to_string(kMinClientSecretLength) + " characters";
    }
    // Only ids are compared, so two clients may share a secret.
    const bool known = std::any_of(clients.begin(), clients.end(),
                                   [&](const ClientCredentials& client) { return client.clientId == words[0]; });
    if (known) return where + "the client " + std::string(words[0]) + " is listed twice";
    clients.push_back({std::string(words[0]), std::string(words[1])});
  }
  // A text of only blank and comment lines gives this error, with no line prefix.
  if (clients.empty()) return std::string("lists no client");
  return clients;
}

std::optional<ClientList> LoadClientList(const std::string& path, std::string* error) {
  const auto text = ReadPrivateFile(path, "client list", kMaxClientListBytes, error);
  if (!text) return std::nullopt;
  auto parsed = ParseClientList(*text);
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    *error = "the client list " + path + ": " + *problem;
    return std::nullopt;
  }
  return std::get<ClientList>(std::move(parsed));
}

}  // namespace lirato::service
