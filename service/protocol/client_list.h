// The clients that may get tokens. Built in: the one pair every copy of the program
// carries, which is public, so good only on loopback. Shared: the list in --clients=FILE,
// one client a line as "ID SECRET" (words of visible ASCII separated by spaces or tabs);
// blank lines and lines starting with '#' are skipped.
//
//   # id          secret
//   office-pc     6f1c0e5a9b2d47e38c4f0a1b2c3d4e5f
//
//   std::string error;
//   auto clients = LoadClientList("/etc/lirato/clients", &error);
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lirato::service {

struct ClientCredentials {
  std::string clientId;
  std::string clientSecret;
};

using ClientList = std::vector<ClientCredentials>;

// A secret shorter than this is refused: on a shared port it could be guessed.
inline constexpr std::size_t kMinClientSecretLength = 16;
// The list file is read up to this size.
inline constexpr std::size_t kMaxClientListBytes = 64 * 1024;

// The clients of the list's text, in file order, or an error naming the first bad line
// ("line 3: ..."): not exactly two words, a byte outside 0x21-0x7E, a secret shorter than
// kMinClientSecretLength, an id given twice; a list with no client is an error too.
[[nodiscard]] std::variant<ClientList, std::string> ParseClientList(std::string_view text);

// The list in the file at path, read as a private file (ReadPrivateFile: regular, mode
// 0600 or tighter, at most kMaxClientListBytes); nullopt with *error set naming the file.
[[nodiscard]] std::optional<ClientList> LoadClientList(const std::string& path, std::string* error);

}  // namespace lirato::service
